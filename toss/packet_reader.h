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
  kToNetmailDirectory = 2,  // written there, or dropped; in the directory: stays
  kNotStored = 5,           // skipped, dropped duplicate; in the directory: stays
  kBrokenHeader = 6,
  kLocalNetmailHandled = 7,  // netmail directory: answered or delivered, the file goes
};

// Where a message is read from: a packet, or a stored message of the
// netmail directory (no duplicate check, no forwarding, no fakenet).
enum class ReadMode { kPacket, kNetmailDirectory };

// The from-name of bundle attach messages.
inline constexpr char kArcmailName[] = "ARCmail";

struct ReceivedMessage;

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

  // Every "*.PKT" of the inbound directory, oldest first. False when none
  // was found or the disk ran low.
  bool TossPackets();
  // Every stored message of the netmail directory; the handled ones are
  // deleted, the others stay.
  void ProcessNetmailDir();
  void ReadPacket(const std::filesystem::path& path);
  // Reads the packet's messages from an open stream positioned after the
  // header; true when it ended normally. The stream is then positioned just
  // after what was read.
  bool ReadMessages(std::FILE* f, int akaIndex);
  // Reads and acts on one stored message (190-byte header, then the text to
  // the end of the stream), as the netmail directory's pass does.
  MessageResult ReadStoredMessage(PacketStream& f);

 private:
  MessageResult ReadMessage(PacketStream& f);
  MessageResult ReadText(PacketStream& f, ReceivedMessage& m, ReadMode mode);
  MessageResult DecideNetmail(ReceivedMessage& m, ReadMode mode);
  void WriteToNetmailDirectory(ReceivedMessage& m);

  TossContext& ctx_;
  int packetAka_ = -1;
  std::uint16_t fakenet_ = 0;
  bool keepPacket_ = false;  // a message could not be stored: keep the packet
  // A message was skipped or cut short (grunged bytes, a packet ending in a
  // message): the packet is kept as a bad one for the sysop to look at.
  bool damaged_ = false;
};

}  // namespace toss
