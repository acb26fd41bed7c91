// kvix/text/format.cpp: printf into a std::string through a fixed 512-byte
// buffer, so a text never grows past what the board's fields were sized for.
#include "kvix/text/format.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdio>

namespace kvix::text {

std::string Format(const char* format, ...) {
  std::array<char, 512> text{};
  std::va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  if (n <= 0) return {};
  return std::string(text.data(), std::min<std::size_t>(static_cast<std::size_t>(n), text.size() - 1));
}

}  // namespace kvix::text
