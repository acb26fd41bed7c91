// kvix/text/format.h: printf into a std::string, for prompts and texts the
// board builds from numbers and names before it shows or compares them.
// Invariants:
//  1. The result never holds more than 511 bytes; a longer text is cut there.
//  2. A format the C library refuses gives the empty text, never a partial
//     or garbage one.
#pragma once

#include <string>

namespace kvix::text {

[[gnu::format(printf, 1, 2)]] std::string Format(const char* format, ...);

}  // namespace kvix::text
