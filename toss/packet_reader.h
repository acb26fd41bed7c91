// toss/packet_reader.h: reading received packets and taking their messages
// apart: echomail for a known area is forwarded and stored, duplicates are
// counted and parked or dropped, netmail for local users is stored in their
// mailboxes. Bad input never stops the run: a broken or damaged packet is
// renamed (its extension begins with B) after the messages that could be
// read were handled; only a packet read whole and clean is deleted.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "toss/packet_stream.h"
#include "toss/toss_context.h"

namespace toss {

// ReadMessage results.
enum class MessageResult {
  kStored = 0,
  kEndOfPacket = 1,
  kToNetmailDirectory = 2,
  kNotStored = 5,
  kBrokenHeader = 6,
};

// The most characters a header field may run on past its maximum before
// its end is no longer looked for.
inline constexpr std::size_t kFieldSanityLimit = 256;

// Reads one header string: until NUL or CR (not stored); LF and 8Dh are
// skipped. A longer string keeps its first `max` characters and the rest of
// the field, up to its NUL or CR, is skipped (at most kFieldSanityLimit
// characters). False at end of file.
bool ReadString(PacketStream& f, char* out, std::size_t max);

class PacketReader {
 public:
  explicit PacketReader(TossContext& ctx) : ctx_(ctx) {}

  // Every "*.PKT" of the inbound directory, oldest first.
  void TossPackets();
  void ReadPacket(const std::filesystem::path& path);
  // Reads the packet's messages from an open stream positioned after the
  // header; true when it ended normally. The stream is then positioned just
  // after what was read.
  bool ReadMessages(std::FILE* f, int akaIndex);

 private:
  MessageResult ReadMessage(PacketStream& f);

  TossContext& ctx_;
  int packetAka_ = -1;
  std::uint16_t fakenet_ = 0;
  bool keepPacket_ = false;  // a message could not be stored: keep the packet
  // A message was skipped or cut short (grunged bytes, a packet ending in a
  // message): the packet is kept as a bad one for the sysop to look at.
  bool damaged_ = false;
};

}  // namespace toss
