// toss/conversion.h: character-set conversion of messages into the store's
// CP437 and of stored texts out to an area's set.
//
// Inbound modes: 0 ISO 8859-1 (with the seven-bit flag: Swedish ISO 646),
// 1 the store's own set (CP437), 2 ISO 8859-1. Every inbound table maps the
// control bytes 2-31 (CR excepted) and 127, 255 to "¿" (A8h). The part of a
// line after SOH is never converted, in either direction: kludges are ASCII
// and MSGID keys must hash the same here and at the other end.
// Outbound character sets: 0 Swedish seven-bit (block 0 of "outtab.dat"),
// 1 CP437 (unchanged), 2 ISO 8859-1 (block 1); bytes 0-126 map to themselves
// and 127 to 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace toss {

using ByteTable = std::array<std::uint8_t, 256>;

ByteTable BuildInboundTable(int mode, bool sevenBit);

// The conversion mode a CHRS/CHARSET word names, or nullopt (left unchanged).
std::optional<int> CharsetMode(std::string_view word);

class InboundConverter {
 public:
  // The name table: mode 0 with the seven-bit flag, built once per toss run.
  InboundConverter();
  void SetConversion(int mode, bool sevenBit);
  const ByteTable& Current() const { return current_; }
  const ByteTable& Names() const { return names_; }
  int Mode() const { return mode_; }
  bool SevenBit() const { return sevenBit_; }

 private:
  ByteTable names_;
  ByteTable current_;
  int mode_ = 0;
  bool sevenBit_ = true;
};

// Converts every byte except those after an SOH up to the line's CR.
void ConvertBody(std::string& body, const ByteTable& table);
void ConvertText(std::string& text, const ByteTable& table);  // every byte

// The outbound table of an area's character set; nullopt for an unknown set
// (the caller logs "Unknown outcharset" and keeps the table it had).
std::optional<ByteTable> BuildOutboundTable(int charset, std::span<const std::uint8_t> outTab);

}  // namespace toss
