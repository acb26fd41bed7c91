// hook/modem_text.cpp: turning a command string into the bytes and pauses it
// sends, and matching a response line against a pattern, letters without
// regard to case.
#include "hook/modem_text.h"

#include <cctype>

namespace hook {
namespace {

std::uint8_t ControlOf(char letter) {
  return static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(letter)) - 64);
}

char Folded(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

std::vector<ModemStep> EncodeModemCommand(std::string_view command) {
  std::vector<ModemStep> steps;
  for (std::size_t i = 0; i < command.size(); ++i) {
    const char c = command[i];
    if (c == '~') {
      steps.push_back({.pause = true});
      continue;
    }
    // A caret at the very end has nothing to modify and goes out as it is.
    if (c == '^' && i + 1 < command.size()) {
      const char next = command[++i];
      steps.push_back({.byte = next == '^' ? static_cast<std::uint8_t>('^') : ControlOf(next)});
      continue;
    }
    steps.push_back({.byte = static_cast<std::uint8_t>(c)});
  }
  return steps;
}

std::optional<std::size_t> MatchResponse(std::string_view pattern, std::string_view line) {
  if (pattern.empty()) return std::nullopt;
  std::size_t at = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    char want = pattern[i];
    if (want == '^' && i + 1 < pattern.size()) {
      const char next = pattern[++i];
      if (Folded(next) == 'M') {
        if (at != line.size()) return std::nullopt;
        continue;
      }
      want = next == '^' ? '^' : static_cast<char>(ControlOf(next));
    }
    if (at >= line.size() || Folded(line[at]) != Folded(want)) return std::nullopt;
    ++at;
  }
  return at;
}

}  // namespace hook
