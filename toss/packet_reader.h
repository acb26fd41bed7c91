// toss/packet_reader.h: reading received packets and taking their messages
// apart: echomail for a known area is forwarded and stored, duplicates are
// counted and parked or dropped, netmail for local users is stored in their
// mailboxes. Bad input never stops the run: a broken packet is renamed (its
// extension begins with B) after the messages before the fault were handled.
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

// Reads one header string: until NUL or CR (not stored) or `max` characters;
// LF and 8Dh are skipped. False at end of file.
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
};

}  // namespace toss
