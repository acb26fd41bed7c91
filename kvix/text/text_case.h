// kvix/text/text_case.h: case-insensitive work through the installation's
// case tables ("ulcase.dat").
//
// Every comparison "without regard to case" in the board compares the
// LowerTable forms of the characters as unsigned values 0-255, so texts sort
// by their lower-cased CP437 codes. The start-up installs the tables read
// from "ulcase.dat" into the board's character tables; until then the
// built-in default tables are in force.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/charset_tables.h"

namespace kvix::text {

void InstallCaseTables(const common::CaseTables& tables);

unsigned char ToLowerChar(unsigned char c);
unsigned char ToUpperChar(unsigned char c);

// Negative, 0 or positive: the LowerTable value of a's character minus b's at
// the first pair that differs (the end of a text counts as character 0).
int StrICmp(std::string_view a, std::string_view b);
// The same over at most n pairs; 0 when n is 0.
int StrNICmp(std::string_view a, std::string_view b, std::size_t n);

// Lower-cases at most n characters of text in place.
void LowerString(std::string& text, std::size_t n);

}  // namespace kvix::text
