// kvix/parser/dialogues.h: the small questions built on the key wait and the
// line editor: yes/no, a numbered choice, a number, a bounded number.
// All of them read through the process's key wait, so the session clocks and
// the redraw after a time warning work in each.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kvix::parser {

// Kind 1: "Nej"/"Ja" (keys j/y and n); kind 0: "Av"/"På" (keys p and a).
// Returns 0 or 1; the default when output is aborted or on Enter.
int YesNo(std::string_view question, int defaultAnswer, int kind);

// Shows "  1) item" ... and reads the number; returns the 0-based index.
int ChooseItem(std::span<const char* const> items, int defaultIndex, std::string_view label);

// The number typed (at most 5 digits), or -1 for nothing or no number. A
// prompt with a "%" that is not "%%" is formatted with `value`.
int AskNumber(std::string_view prompt, int value);

// A value within [lowest, highest]; current outside them is returned as it is.
unsigned EditInt(unsigned current, unsigned lowest, unsigned highest, std::string_view prompt);

}  // namespace kvix::parser
