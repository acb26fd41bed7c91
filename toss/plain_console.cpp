// toss/plain_console.cpp: one pass over each write, with the line under way
// kept between writes; see plain_console.h.
#include "toss/plain_console.h"

#include <cstdint>

#include "platform/console/plain_text.h"

namespace toss {

std::string PlainConsole::EndLine() {
  while (!line_.empty() && line_.back() == ' ') line_.pop_back();
  std::string shown = platform::PlainTextFromCp437(line_);
  shown.push_back('\n');
  line_.clear();
  return shown;
}

std::string PlainConsole::Take(std::string_view cp437) {
  std::string out;
  for (const char c : cp437) {
    if (crPending_) {
      crPending_ = false;
      if (c == '\n') {
        out += EndLine();
        continue;
      }
      line_.clear();  // drawn again from its start
    }
    const auto byte = static_cast<std::uint8_t>(c);
    if (c == '\r') {
      crPending_ = true;
    } else if (c == '\n') {
      out += EndLine();
    } else if (c == '\b') {
      if (!line_.empty()) line_.pop_back();
    } else if ((byte >= 0x20 && byte != 0x7F) || c == '\t') {
      line_.push_back(c);
    }
  }
  return out;
}

std::string PlainConsole::Finish() {
  crPending_ = false;
  if (line_.find_first_not_of(' ') == std::string::npos) {
    line_.clear();
    return {};
  }
  return EndLine();
}

}  // namespace toss
