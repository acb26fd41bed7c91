// kvix/text/text_trim.cpp: cutting spaces at both ends; only the space
// counts as blank.
#include "kvix/text/text_trim.h"

namespace kvix::text {

std::string_view TrimmedView(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

void Trim(std::string& text) { text = std::string(TrimmedView(text)); }

}  // namespace kvix::text
