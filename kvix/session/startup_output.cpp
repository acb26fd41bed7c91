// kvix/session/startup_output.cpp
#include "kvix/session/startup_output.h"

#include <cstdio>

namespace kvix::session {

void ShowStartupText(std::string_view text) {
  // Written by length, since a view need not end in a null.
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void ShowStartupLine(std::string_view text) {
  ShowStartupText(text);
  // The empty test must precede back(), which needs a character.
  if (text.empty() || text.back() != '\n') ShowStartupText("\n");
}

}  // namespace kvix::session
