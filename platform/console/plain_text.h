// platform/console/plain_text.h: console text made plain for a pipe or a
// log when there is no terminal to show it (a script, a service manager, a
// test): code page 437 becomes UTF-8 and the line ends are Linux's.
// Invariants:
//  1. CR LF and a lone LF become LF; a lone CR (a line rewritten in place on
//     a screen) and the other control codes but TAB are left out.
//  2. Every other byte becomes its glyph in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string PlainTextFromCp437(std::string_view cp437);

}  // namespace platform
