// kvix/text/number_reading.h: a decimal number at the start of a text.
//
// Leading blanks are skipped, one sign ("+" or "-") is allowed, whatever
// follows the digits is ignored ("12abc" reads 12). The result is empty when
// no digits follow, or when the value does not fit the width asked for: a
// wrapped value would silently turn "70000" into a different number.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kvix::text {

std::optional<std::int32_t> ReadLong(std::string_view text);
std::optional<std::uint16_t> ReadWord(std::string_view text);
std::optional<std::int16_t> ReadShort(std::string_view text);

// The whole text is one unsigned decimal number (no blanks, no sign, nothing
// after it) that fits 32 bits: the values of the command-line options.
std::optional<std::uint32_t> ReadWholeUnsigned(std::string_view text);

}  // namespace kvix::text
