// Not part of any program (hence .cxx): compiled by the build's tests. With
// REFUSE_EURO or REFUSE_ESCAPE it must fail ("€" has no place in code page
// 437, and an old escape is not UTF-8); with ACCEPT it must compile, so the
// failures are the conversion's and not a broken command.
#include "platform/console/cp437_literal.h"

using namespace platform::cp437_literals;

#if defined(REFUSE_ESCAPE)
const char* kText = "Brevl\x86" "dan"_cp437;
#elif defined(REFUSE_EURO)
const char* kText = "Pris: 10 €"_cp437;
#else
const char* kText = "Brevlådan"_cp437;
#endif
