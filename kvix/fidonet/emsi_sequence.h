// kvix/fidonet/emsi_sequence.h: the EMSI sequences of the interactive login
// as they travel on the line: short ones ("**EMSI_IRQ8E08") and data ones
// ("**EMSI_ICI<length><data><CRC-32>"), built and checked.
//
// The CRC-16 is XMODEM's (polynomial 1021h, start 0); the CRC-32 the usual
// reflected one (EDB88320h) started at FFFFFFFFh and not inverted at the end.
// Invariants:
//  1. ParseEmsi never reports the received line itself: a data line holds
//     the caller's password. Reports give lengths, CRC digits, and at most a
//     short escaped prefix of a line that is no EMSI sequence.
//  2. Digits are written in upper case and accepted in either case.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kvix::fidonet {

enum EmsiType : int { kEmsiIrq = 0, kEmsiAck, kEmsiNak, kEmsiIir, kEmsiIci, kEmsiIsi, kEmsiCht, kEmsiTch };
inline constexpr int kEmsiDamaged = -1;    // length or CRC wrong
inline constexpr int kEmsiNotEmsi = -2;    // no sequence, an unknown type, a garbled line
inline constexpr int kEmsiTimedOut = -3;

std::string_view EmsiTypeName(int type);
std::uint16_t EmsiCrc16(std::string_view bytes);
std::uint32_t EmsiCrc32(std::string_view bytes);

// Without the carriage returns that surround a sequence on the line.
std::string ShortSequence(int type);
std::string DataSequence(int type, std::string_view data);

using EmsiReport = std::function<void(const std::string&)>;

// The type of a received line, or kEmsiDamaged / kEmsiNotEmsi.
int ParseEmsi(std::string_view line, const EmsiReport& report);

// A line's beginning as the console may show it: at most 16 characters,
// anything outside printable ASCII as \xx.
std::string SafePrefix(std::string_view line);

}  // namespace kvix::fidonet
