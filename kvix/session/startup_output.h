// kvix/session/startup_output.h: where the start-up and exit paths show their
// one-line messages: the local console (standard output until the console
// and the terminal output are attached) and, once the line is open, the caller.
#pragma once

#include <string_view>

namespace kvix::session {

// Shows the text as it is (its own line ends).
void ShowStartupText(std::string_view text);
// Shows the text and a newline when it has none of its own at the end.
void ShowStartupLine(std::string_view text);

}  // namespace kvix::session
