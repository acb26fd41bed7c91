// kvix/fidonet/emsi_sequence.cpp: the sequences' CRCs, hexadecimal fields
// and the checks of a received line.
#include "kvix/fidonet/emsi_sequence.h"

#include <array>
#include <cstdio>
#include <optional>

namespace kvix::fidonet {
namespace {

// Sequences are built and checked over the same span: everything after the two asterisks up to the
// CRC digits. Short ones carry a type name and a 16-bit CRC, those with data also a length and a
// 32-bit CRC. A received line is first matched to a type; ICI then goes through the length and CRC
// checks of a data packet, the other types through those of a short sequence. A type number is an
// index into this table, so the order here must agree with the type constants.
constexpr std::array<std::string_view, 8> kTypeNames = {"IRQ", "ACK", "NAK", "IIR", "ICI", "ISI", "CHT", "TCH"};
constexpr std::string_view kLead = "**EMSI_";
constexpr std::size_t kShortLength = 14;
constexpr std::size_t kPrefixShown = 16;

// The digits are a minimum width padded with zeros; 1 gives the bare number, as the length report
// uses it.
std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// Compares hex digits whatever their case, since the computed CRC is in capitals and the received
// one need not be.
bool SameHex(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto up = [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

// One bad digit voids the whole number. An empty text would give 0, so the caller makes sure of
// four digits first.
std::optional<unsigned> ReadHex(std::string_view digits) {
  unsigned value = 0;
  for (const char c : digits) {
    value <<= 4;
    if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') value |= static_cast<unsigned>(c - 'A' + 10);
    else return std::nullopt;
  }
  return value;
}

}  // namespace

std::string_view EmsiTypeName(int type) {
  return type >= 0 && type < static_cast<int>(kTypeNames.size()) ? kTypeNames[static_cast<std::size_t>(type)] : "???";
}

// Works from the highest bit down with polynomial 1021h and a start value of 0.
std::uint16_t EmsiCrc16(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (const char ch : bytes) {
    crc ^= static_cast<std::uint16_t>(static_cast<unsigned char>(ch) << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// Works from the lowest bit up with the reflected polynomial, starting from all ones; the result
// is not inverted at the end.
std::uint32_t EmsiCrc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    crc ^= static_cast<unsigned char>(ch);
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

std::string ShortSequence(int type) {
  const std::string body = "EMSI_" + std::string(EmsiTypeName(type));
  return "**" + body + Hex(EmsiCrc16(body), 4);
}

std::string DataSequence(int type, std::string_view data) {
  const std::string body = "EMSI_" + std::string(EmsiTypeName(type)) + Hex(static_cast<std::uint32_t>(data.size()), 4) +
                           std::string(data);
  return "**" + body + Hex(EmsiCrc32(body), 8);
}

// Received bytes reach the console through here: control and high bytes, backslash and apostrophe
// become a backslash with two hex digits, so they can neither steer the screen nor end the quoted
// text. An escape character shows as "\1B".
std::string SafePrefix(std::string_view line) {
  std::string out;
  for (const char ch : line.substr(0, kPrefixShown)) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 32 && c < 127 && c != '\\' && c != '\'') out += ch;
    else out += "\\" + Hex(c, 2);
  }
  if (line.size() > kPrefixShown) out += "...";
  return out;
}

int ParseEmsi(std::string_view line, const EmsiReport& report) {
  const auto say = [&](const std::string& text) {
    if (report) report(text);
  };
  if (!line.starts_with(kLead)) {
    say("% Not an EMSI-string '" + SafePrefix(line) + "'\r\n");
    return kEmsiNotEmsi;
  }
  // The lead has matched, so the line has at least seven characters and this cannot throw; a short
  // line just gives a shorter name that matches no type.
  const std::string_view name = line.substr(kLead.size(), 3);
  int type = -1;
  for (std::size_t i = 0; i < kTypeNames.size(); ++i)
    if (name == kTypeNames[i]) type = static_cast<int>(i);
  if (type < 0) return kEmsiNotEmsi;
  if (type == kEmsiIci) {
    const std::size_t lengthAt = kLead.size() + 3;
    const auto declared = line.size() >= lengthAt + 4 ? ReadHex(line.substr(lengthAt, 4)) : std::nullopt;
    const std::size_t after = line.size() >= lengthAt + 4 ? line.size() - lengthAt - 4 : 0;
    // The last eight characters are the CRC. With five data bytes the line has 7 + 3 + 4 + 5 + 8 =
    // 27 characters, so after is 13 and found is 5, which the declared length must equal.
    const std::size_t found = after >= 8 ? after - 8 : 0;
    if (!declared || after < 8 || *declared != found) {
      say("% Len error\r\n" + Hex(static_cast<std::uint32_t>(found), 1) + " " + Hex(declared.value_or(0), 1) +
          "\r\n---\r\n");
      return kEmsiDamaged;
    }
    const std::string_view received = line.substr(line.size() - 8);
    // Leaves out the two asterisks in front and the eight CRC digits behind, the span DataSequence
    // computes over.
    const std::string computed = Hex(EmsiCrc32(line.substr(2, line.size() - 2 - 8)), 8);
    if (!SameHex(received, computed)) {
      say("% CRC-error '" + SafePrefix(received) + "' : '" + computed + "'\r\n");
      return kEmsiDamaged;
    }
    return type;
  }
  // Exactly 7 + 3 + 4 characters: lead, type name and CRC. The fixed positions below rely on this
  // test.
  if (line.size() != kShortLength) {
    say("% Not an EMSI-string '" + SafePrefix(line) + "'\r\n");
    return kEmsiNotEmsi;
  }
  // Eight characters from position 2 are "EMSI_" and the type name; the four CRC digits follow at
  // 10.
  const std::string computed = Hex(EmsiCrc16(line.substr(2, 8)), 4);
  if (!SameHex(line.substr(10, 4), computed)) {
    say("% CRC-error '" + SafePrefix(line.substr(10, 4)) + "' : '" + computed + "'\r\n");
    return kEmsiDamaged;
  }
  return type;
}

}  // namespace kvix::fidonet
