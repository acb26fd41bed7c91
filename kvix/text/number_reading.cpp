// kvix/text/number_reading.cpp: decimal numbers at the start of a text,
// read through 64 bits so that every width refuses its own overflow
// instead of wrapping.
#include "kvix/text/number_reading.h"

#include <charconv>
#include <limits>

namespace kvix::text {
namespace {

// The signed value at the start of text, as 64 bits so each width checks its
// own range; empty without digits or when even 64 bits overflow.
std::optional<std::int64_t> ReadLeading(std::string_view text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string_view::npos) return std::nullopt;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  std::uint64_t magnitude = 0;
  const char* begin = text.data() + i;
  const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), magnitude);
  if (ec != std::errc() || end == begin) return std::nullopt;
  if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::nullopt;
  const auto value = static_cast<std::int64_t>(magnitude);
  return negative ? -value : value;
}

template <typename T>
std::optional<T> ReadAs(std::string_view text) {
  const auto value = ReadLeading(text);
  if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max())
    return std::nullopt;
  return static_cast<T>(*value);
}

}  // namespace

std::optional<std::int32_t> ReadLong(std::string_view text) { return ReadAs<std::int32_t>(text); }
std::optional<std::uint16_t> ReadWord(std::string_view text) {
  return ReadAs<std::uint16_t>(text);
}
std::optional<std::int16_t> ReadShort(std::string_view text) { return ReadAs<std::int16_t>(text); }

std::optional<std::uint32_t> ReadWholeUnsigned(std::string_view text) {
  std::uint32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace kvix::text
