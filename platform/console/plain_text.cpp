// platform/console/plain_text.cpp: one pass over the console text.
#include "platform/console/plain_text.h"

#include "platform/console/cp437.h"

namespace platform {

std::string PlainTextFromCp437(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char ch : cp437) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\n' || c == '\t') {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c == 0x7F) {
      continue;  // CR, bells, the screen's own codes
    } else if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      AppendUtf8(Cp437ToUnicode(c), out);
    }
  }
  return out;
}

}  // namespace platform
