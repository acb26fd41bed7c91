// kvix/terminal/login_charset.h: the character set a caller gets before the
// login, when nothing is known of the user yet. The board's setting
// "login.charset" names it, or with "auto" the terminal type the telnet
// client reported decides:
//   xterm*, screen*, tmux*, rxvt*, vte*, linux, alacritty, kitty, foot
//                                        -> "UTF-8" (the terminals of today)
//   syncterm, netrunner, ansi-bbs        -> "IBM" (BBS terminals, CP437)
//   anything else, or no type            -> "ASCII", the 7-bit set
// Invariants:
//  1. The type is compared without regard to case ("XTERM-256COLOR").
//  2. "ascii" always gives "ASCII", whatever the terminal says.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/board_options.h"

namespace kvix::terminal {

std::uint8_t CharsetForTerminalType(std::string_view terminalType);
std::uint8_t LoginCharset(common::LoginCharset setting, std::string_view terminalType);

}  // namespace kvix::terminal
