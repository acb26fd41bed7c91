// platform/console/locale_charset.h: whether the user's locale wants its
// text in UTF-8, for programs that keep their texts in CP437 and print them
// on standard output (a terminal or a file the user reads).
//
// The locale is the first set one of LC_ALL, LC_CTYPE and LANG, as the C
// library would choose it; its character set is UTF-8 when the name says
// "UTF-8" or "utf8" in any case. The program's own locale is not changed.
// Standard output that is no terminal (a pipe, a file, a service manager's
// journal) has no screen to redraw and no locale of its own to ask: such
// programs write it as plain UTF-8 text.
#pragma once

namespace platform {

bool LocaleWantsUtf8();
bool StandardOutputIsTerminal();

}  // namespace platform
