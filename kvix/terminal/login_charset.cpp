// kvix/terminal/login_charset.cpp: terminal types by name, prefix or whole.
#include "kvix/terminal/login_charset.h"

#include <array>
#include <string>

#include "kvix/terminal/char_tables.h"

namespace kvix::terminal {
namespace {

// Matched at the start of the type, so suffixed forms such as "xterm-256color" count. Entries must
// be lower case, as they are compared with the lowered type.
constexpr std::array<std::string_view, 5> kUtf8Prefixes = {"xterm", "screen", "tmux", "rxvt", "vte"};
// Matched whole: "linux" is found, but "linux-x" falls through to "ASCII".
constexpr std::array<std::string_view, 4> kUtf8Names = {"linux", "alacritty", "kitty", "foot"};
constexpr std::array<std::string_view, 3> kCp437Names = {"syncterm", "netrunner", "ansi-bbs"};

// Folds A-Z only and does not depend on the process's case tables.
std::string Lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

// An empty type matches no prefix or name and so ends at "ASCII".
std::uint8_t CharsetForTerminalType(std::string_view terminalType) {
  const std::string type = Lowered(terminalType);
  for (const std::string_view prefix : kUtf8Prefixes)
    if (type.starts_with(prefix)) return kCharsetUtf8;
  for (const std::string_view name : kUtf8Names)
    if (type == name) return kCharsetUtf8;
  for (const std::string_view name : kCp437Names)
    if (type == name) return kCharsetIbm;
  return kCharsetAscii;
}

std::uint8_t LoginCharset(common::LoginCharset setting, std::string_view terminalType) {
  switch (setting) {
    case common::LoginCharset::kAscii: return kCharsetAscii;
    case common::LoginCharset::kUtf8: return kCharsetUtf8;
    // Leaves the switch for the terminal type lookup; the other two settings return without
    // looking at the type.
    case common::LoginCharset::kAuto: break;
  }
  return CharsetForTerminalType(terminalType);
}

}  // namespace kvix::terminal
