// toss/packet_writer.cpp: the run's outbound packets, their cache of open
// files and their terminators; see packet_writer.h.
#include "toss/packet_writer.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/file/byte_order.h"
#include "common/fatal_report.h"
#include "toss/packet_header.h"

namespace toss {
namespace {

// Writes each link's packed messages to a packet file of its own while keeping a bounded number of
// files open. On a link's first message Send gets a number from NewPacketNumber, then PacketFor
// supplies the open file, and the packet header goes in before the message. A packet pushed out of
// the cache is closed without a terminator and reopened for appending when it is needed again, so
// CloseAllPackets has to come last. The link's PacketNumber ties these steps together: zero means
// it has no packet yet.
void Fail(const char* routine, const char* libraryRoutine) {
  common::ReportError(routine, libraryRoutine, 1, "pkt", __LINE__);
}

void WriteAll(std::FILE* f, std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) Fail("fwrite", "fwrite");
}

// A successful fwrite may have filled just the stdio buffer, so a full disk can first show at
// fclose; that is why its result is checked too.
void CloseWithTerminator(std::FILE* f) {
  WriteAll(f, std::string_view("\0\0", 2));
  errno = 0;
  if (std::fclose(f) != 0) Fail("fclose", "fclose");
}

}  // namespace

std::string EncodePackedMessage(const common::FidoAddress& own, const common::FidoAddress& link,
                                std::span<const std::byte, kNameBlockSize> nameBlock,
                                std::string_view tag, std::string_view text) {
  // Zeroed at the start, so bytes 10 to 13, which no call below sets, go out as zero.
  std::array<std::byte, 14> h{};
  platform::PutU16(h, 0, 2);
  platform::PutU16(h, 2, own.node);
  platform::PutU16(h, 4, link.node);
  platform::PutU16(h, 6, own.net);
  platform::PutU16(h, 8, link.net);
  std::string out(reinterpret_cast<const char*>(h.data()), h.size());
  const auto* names = reinterpret_cast<const char*>(nameBlock.data());
  out.append(names, 20);  // the date field with its NUL padding
  for (std::size_t at : {21u, 58u, 95u}) {
    out.append(names + at);  // every field of the block is NUL-terminated
    out.push_back('\0');
  }
  out += "AREA:";
  out += tag;
  out += '\r';
  out += text;
  out.push_back('\0');
  return out;
}

PacketWriter::PacketWriter(std::string outboundDirectory, std::vector<common::FidoLink>& links)
    : outbound_(std::move(outboundDirectory)), links_(links) {}

// links_ is a reference that is still read and reset here, so the vector has to outlive the
// writer. After an explicit CloseAllPackets there is nothing left to do.
PacketWriter::~PacketWriter() { CloseAllPackets(); }

std::string PacketWriter::PacketName(std::uint32_t number) const {
  char name[16];
  std::snprintf(name, sizeof name, "%08lX.PKT", static_cast<unsigned long>(number));
  return outbound_ + name;
}

std::unique_ptr<char[]> PacketWriter::GiveBuffer(std::FILE* f) {
  auto buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  errno = 0;
  if (std::setvbuf(f, buffer.get(), _IOFBF, kBufferSize) != 0) Fail("PacketFor", "setvbuf");
  return buffer;
}

std::uint32_t PacketWriter::NewPacketNumber() {
  auto number = static_cast<std::uint32_t>(std::time(nullptr));
  // Two packets started within one second would get the same clock value: with lastNumber_ 100 and
  // a clock of 100 the search starts at 101.
  if (number <= lastNumber_) number = lastNumber_ + 1;
  for (;; ++number) {
    const std::string name = PacketName(number);
    errno = 0;
    fresh_ = std::fopen(name.c_str(), "wbx");
    if (fresh_ != nullptr) break;
    // Only a name already taken moves the number on; another error, such as a missing directory,
    // would come back for the next number as well.
    if (errno != EEXIST) Fail("PacketFor", "fopen");
  }
  freshBuffer_ = GiveBuffer(fresh_);
  lastNumber_ = number;
  created_.insert(number);
  return number;
}

std::FILE* PacketWriter::PacketFor(std::uint32_t number) {
  const auto hit = std::find_if(cache_.begin(), cache_.end(),
                                [&](const Open& o) { return o.number == number; });
  if (hit != cache_.end()) {
    // Moves the hit to the front and shifts those before it by one: A B C with a hit on C becomes
    // C A B.
    std::rotate(cache_.begin(), hit, hit + 1);
    return cache_.front().file;
  }
  if (cache_.size() == kPacketCacheSize) {
    errno = 0;
    // The close comes before pop_back, because the entry owns the buffer that fclose still writes
    // out.
    if (std::fclose(cache_.back().file) != 0) Fail("PacketFor", "fclose");
    cache_.pop_back();
  }
  std::FILE* f = nullptr;
  std::unique_ptr<char[]> buffer;
  // A file just created is taken over instead of reopened, so the first call after NewPacketNumber
  // must be for the number it returned.
  if (fresh_ != nullptr) {
    f = std::exchange(fresh_, nullptr);
    buffer = std::move(freshBuffer_);
  } else {
    errno = 0;
    f = std::fopen(PacketName(number).c_str(), "ab");
    if (f == nullptr) Fail("PacketFor", "fopen");
    buffer = GiveBuffer(f);
  }
  cache_.insert(cache_.begin(), Open{number, f, std::move(buffer)});
  return f;
}

void PacketWriter::Send(std::size_t linkIndex, const common::FidoAddress& own,
                        std::string_view packed) {
  common::FidoLink& link = links_[linkIndex];
  const bool first = link.PacketNumber == 0;
  if (first) link.PacketNumber = NewPacketNumber();
  std::FILE* f = PacketFor(link.PacketNumber);
  if (first) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const auto header = EncodePacketHeader(own, link, utc);
    WriteAll(f, std::string_view(reinterpret_cast<const char*>(header.data()), header.size()));
  }
  WriteAll(f, packed);
}

void PacketWriter::FlushPackets() {
  for (const Open& o : cache_) {
    errno = 0;
    if (std::fflush(o.file) != 0) Fail("FlushPackets", "fflush");
  }
}

void PacketWriter::CloseAllPackets() {
  for (const Open& o : cache_) {
    CloseWithTerminator(o.file);
    // Zeroing the number keeps the loop below from reopening this packet and adding a second
    // terminator.
    for (common::FidoLink& link : links_)
      if (link.PacketNumber == o.number) link.PacketNumber = 0;
  }
  cache_.clear();
  for (common::FidoLink& link : links_) {
    if (link.PacketNumber == 0) continue;
    errno = 0;
    std::FILE* f = std::fopen(PacketName(link.PacketNumber).c_str(), "ab");
    if (f == nullptr) Fail("CloseAllPackets", "fopen");
    CloseWithTerminator(f);
    link.PacketNumber = 0;
  }
  created_.clear();
}

}  // namespace toss
