// common/text_header.h: the 231-byte text header of "dat/msghdr.dat".
// Record i (at i * 231) is the header of the text with index i; its global
// number is `Gn`, equal to the GIT entry without bit 31.
//
// Layout (little-endian):
//    0  8 FidoAddr (u16 zone, net, node, point)   44  2 RplCount (0-50)
//    8  4 Arrived                                 46  2 MsgidOffset
//   12  4 Written                                 48 10 Rcv: receivers 1-5
//   16  4 Gn                                      58 10 Rpl: comments 1-5
//   20  4 RcvSpillPos                             68  2 Parent (FFFFh = none)
//   24  4 RplSpillPos                             70  1 TextAka
//   28  4 BodyPos (FFFFFFFFh = invalid)           71 36 AuthorName
//   32  1 TextFlags      33 1 TextFlags2         107 36 ToName
//   34  2 FidoAttr       36 2 BodyLength         143 88 Subject
//   38  2 Author         40 2 ParentAuthor
//   42  2 RcvCount (1-25)
//
// A receiver entry holds the receiver's number in bits 0-13 (1-512 a
// mailbox, 513-768 a conference), bit 14 "read by that receiver" and bit 15
// "copy". A comment entry is the index of a commenting text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace common {

inline constexpr std::size_t kTextHeaderSize = 231;
inline constexpr std::size_t kHeaderReceivers = 5;  // in the header; more spill
inline constexpr std::size_t kHeaderComments = 5;
inline constexpr std::size_t kMaxReceivers = 25;
inline constexpr std::size_t kMaxComments = 50;

inline constexpr std::uint16_t kNoParent = 0xFFFF;
inline constexpr std::uint32_t kInvalidBodyPos = 0xFFFFFFFF;

// `TextFlags` bits.
inline constexpr std::uint8_t kTextDeleted = 0x01;
inline constexpr std::uint8_t kTextNoHeader = 0x02;
inline constexpr std::uint8_t kTextHasMsgid = 0x08;
inline constexpr std::uint8_t kTextImported = 0x10;
inline constexpr std::uint8_t kTextAnonymous = 0x20;
inline constexpr std::uint8_t kTextNetmail = 0x40;
inline constexpr std::uint8_t kTextIsReply = 0x80;

// `TextFlags2` bits.
inline constexpr std::uint8_t kTextCarried = 0x01;
inline constexpr std::uint8_t kTextNote = 0x02;
inline constexpr std::uint8_t kTextPresentation = 0x04;

// Receiver entry bits.
inline constexpr std::uint16_t kReceiverNumberMask = 0x3FFF;
inline constexpr std::uint16_t kReceiverRead = 0x4000;
inline constexpr std::uint16_t kReceiverCopy = 0x8000;

constexpr std::uint16_t ReceiverNumber(std::uint16_t entry) { return entry & kReceiverNumberMask; }

struct TextHeader {
  // For netmail the destination, for imported texts the sender.
  struct Address {
    std::uint16_t zone = 0, net = 0, node = 0, point = 0;
    friend bool operator==(const Address&, const Address&) = default;
  };

  Address FidoAddr;
  std::uint32_t Arrived = 0;  // unsigned seconds since 1970: right after 2038
  std::uint32_t Written = 0;
  std::uint32_t Gn = 0;
  std::uint32_t RcvSpillPos = 0;
  std::uint32_t RplSpillPos = 0;
  std::uint32_t BodyPos = kInvalidBodyPos;
  std::uint8_t TextFlags = 0;
  std::uint8_t TextFlags2 = 0;
  std::uint16_t FidoAttr = 0;
  std::uint16_t BodyLength = 0;
  std::uint16_t Author = 0;
  std::uint16_t ParentAuthor = 0;
  std::uint16_t RcvCount = 0;
  std::uint16_t RplCount = 0;
  std::uint16_t MsgidOffset = 0;
  std::array<std::uint16_t, kHeaderReceivers> Rcv{};
  std::array<std::uint16_t, kHeaderComments> Rpl{};
  std::uint16_t Parent = kNoParent;
  std::uint8_t TextAka = 0;
  std::string AuthorName;  // at most 35 characters
  std::string ToName;      // at most 35 characters
  std::string Subject;     // at most 87 characters

  friend bool operator==(const TextHeader&, const TextHeader&) = default;
};

using TextHeaderBytes = std::array<std::byte, kTextHeaderSize>;

TextHeaderBytes EncodeTextHeader(const TextHeader& h);
TextHeader DecodeTextHeader(std::span<const std::byte, kTextHeaderSize> b);
// Every field but the three strings, which are left as they are: for passes
// over every header that follow only numbers, counts, positions and links,
// decoding into one reused header. Such a header must get its strings
// (DecodeTextHeaderStrings) from the same bytes before it is encoded and
// written back, or it carries no names or names of another text.
void DecodeTextHeaderFields(std::span<const std::byte, kTextHeaderSize> b, TextHeader& h);
void DecodeTextHeaderStrings(std::span<const std::byte, kTextHeaderSize> b, TextHeader& h);

constexpr bool IsDeleted(const TextHeader& h) { return (h.TextFlags & kTextDeleted) != 0; }

}  // namespace common
