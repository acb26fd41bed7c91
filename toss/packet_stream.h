// toss/packet_stream.h: a forward reader over a received packet with a
// buffer of its own, so the message reader can take whole runs of text at a
// time instead of one library call per character.
//
// Invariants between any two calls:
//  1. Tell() is the offset in the file of the next byte Get() would return;
//     it starts at the file's position when the reader is made.
//  2. The file's own position is unspecified while the reader is in use;
//     Release() puts it at Tell(), so the file can be handed on.
//  3. Peek() is empty only at the end of the file (or after a read error,
//     which ends the packet the same way).
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <vector>

namespace toss {

class PacketStream {
 public:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  explicit PacketStream(std::FILE* file);
  PacketStream(const PacketStream&) = delete;
  PacketStream& operator=(const PacketStream&) = delete;

  // The next byte, or EOF.
  int Get() {
    if (next_ == end_ && !Fill()) return EOF;
    return buffer_[next_++];
  }
  // Fills out as far as the file goes; returns the count.
  std::size_t Read(std::span<std::byte> out);
  // The bytes from Tell() on that are buffered now, refilled when none are.
  std::span<const unsigned char> Peek() {
    if (next_ == end_) Fill();
    return std::span(buffer_).subspan(next_, end_ - next_);
  }
  void Skip(std::size_t count) { next_ += count; }

  long Tell() const { return start_ + static_cast<long>(next_); }
  // Moves to an absolute offset; false when the file cannot seek there.
  bool Seek(long offset);
  void Release();

 private:
  bool Fill();

  std::FILE* file_;
  std::vector<unsigned char> buffer_;
  long start_ = 0;  // file offset of buffer_[0]
  std::size_t next_ = 0, end_ = 0;
};

}  // namespace toss
