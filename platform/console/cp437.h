// platform/console/cp437.h: code page 437, the console's character set, as the
// Unicode the sysop's terminal shows.
// Invariants:
//  1. Every byte has exactly one glyph; the control range 00h-1Fh and 7Fh show
//     the PC's picture characters (a video cell has no control codes), and 00h
//     shows as a blank.
//  2. FromUnicode is the inverse of ToUnicode for 20h-FFh, so a letter typed
//     at the terminal ("ä") becomes the byte the board stores (84h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

char32_t Cp437ToUnicode(std::uint8_t ch);

// The byte 20h-FFh whose glyph is codePoint; nullopt for characters code page
// 437 lacks and for the control range (typed controls arrive as controls).
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);

// Appends the UTF-8 form of a code point below 110000h.
void AppendUtf8(char32_t codePoint, std::string& out);

// Converts UTF-8 text (our own literals) to code page 437; characters the
// code page lacks become "?".
std::string Cp437FromUtf8(std::string_view utf8);

}  // namespace platform
