// toss/packet_stream.cpp: the buffered forward reader over a packet; see
// packet_stream.h for what holds between calls.
#include "toss/packet_stream.h"

#include <algorithm>
#include <cstring>

namespace toss {

PacketStream::PacketStream(std::FILE* file) : file_(file), buffer_(kBufferSize) {
  // A stream that cannot report its position is counted from 0.
  const long at = std::ftell(file_);
  start_ = at < 0 ? 0 : at;
}

bool PacketStream::Fill() {
  // Callers come here with next_ == end_, so Tell() does not move: after 65536 bytes from offset
  // 0, start_ becomes 65536 and next_ 0.
  start_ += static_cast<long>(end_);
  next_ = end_ = 0;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  return end_ > 0;
}

std::size_t PacketStream::Read(std::span<std::byte> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const std::span<const unsigned char> have = Peek();
    if (have.empty()) break;
    const std::size_t n = std::min(have.size(), out.size() - done);
    std::memcpy(out.data() + done, have.data(), n);
    Skip(n);
    done += n;
  }
  return done;
}

bool PacketStream::Seek(long offset) {
  // The buffer's end counts as inside: next_ then equals end_, and the next Get() refills from
  // where the file already stands.
  if (offset >= start_ && offset <= start_ + static_cast<long>(end_)) {
    next_ = static_cast<std::size_t>(offset - start_);
    return true;
  }
  if (offset < 0 || std::fseek(file_, offset, SEEK_SET) != 0) return false;
  start_ = offset;
  next_ = end_ = 0;
  return true;
}

// Fill() reads ahead, so the file is moved back over the unread bytes.
void PacketStream::Release() { std::fseek(file_, Tell(), SEEK_SET); }

}  // namespace toss
