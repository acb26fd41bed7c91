// The tosser's console text as a pipe or a file gets it: each case is the
// writes in the order the tosser makes them and the plain text that comes
// out of them, unfinished line included.
#include "toss/plain_console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/cp437_literal.h"

namespace toss {
namespace {

using namespace platform::cp437_literals;

TEST(PlainConsoleTest, LinesComeOutAsTheyLastStoodInUtf8WithLinuxLineEnds) {
  struct Case {
    const char* what;
    std::vector<std::string> writes;
    std::string out;
  };
  const Case cases[] = {
      {"CR LF and LF end lines; blank lines stay",
       {"KVIX Toss\r\n", "\r\n%%% Can not find SYSTEM.DAT.\r\n\n"},
       "KVIX Toss\n\n%%% Can not find SYSTEM.DAT.\n\n"},
      {"CR LF split between writes",
       {"Sorting 2 file(s)\r", "\n", "next\r\n"},
       "Sorting 2 file(s)\nnext\n"},
      {"a progress line drawn again shows as it last stood, without its padding",
       {"\r Message 1 to area SWE.TEST      ", "\r Message 2 to area SWE.TEST      ",
        "\r\n Duplicate\r\n"},
       " Message 2 to area SWE.TEST\n Duplicate\n"},
      {"a line is built of several writes",
       {"Scanning SWE.TEST for message(s) to export - ", "nothing new.\r\n"},
       "Scanning SWE.TEST for message(s) to export - nothing new.\n"},
      {"the spinner leaves nothing",
       {"Tossing ", "|\b", "\\\b", "-\b", "/\b", "done\r\n"},
       "Tossing done\n"},
      {"CP437 becomes UTF-8; bells and NULs go; TAB stays",
       {"■ Läser\a\x01 för\tdig\r\n"_cp437},
       "■ Läser för\tdig\n"},
      {"the unfinished line comes out at the end",
       {"\r\n■ Sorting 3 file(s)"_cp437},
       "\n■ Sorting 3 file(s)\n"},
      {"an unfinished line of blanks or a lone CR gives nothing", {"done\r\n", "   \r"}, "done\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlainConsole console;
    std::string out;
    for (const std::string& w : c.writes) out += console.Take(w);
    out += console.Finish();
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
}  // namespace toss
