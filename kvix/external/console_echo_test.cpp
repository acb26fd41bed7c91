// The console's plain echo of a program's screen.
#include "kvix/external/console_echo.h"

#include <gtest/gtest.h>

namespace kvix::external {
namespace {

// Checks that ConsoleEcho::Plain drops control sequences and keeps text, within one piece and
// across two.
TEST(ConsoleEchoTest, ControlSequencesGoAndTextStays) {
  struct Case {
    const char* output;
    const char* plain;
  };
  for (const auto& [output, plain] : {
           Case{"\x1b[2J\x1b[1;1HGNU nano\r\n", "GNU nano\r\n"},
           Case{"\x1b(B\x1b[m\x1b[7mMSGTMP\x1b[27m", "MSGTMP"},
           Case{"\x1b]0;title\x07text", "text"},
           Case{"a\bb\x0e\x0f", "a\bb"},
       }) {
    SCOPED_TRACE(output);
    // A new object for each case starts in the text state, whatever the case before left behind.
    ConsoleEcho echo;
    EXPECT_EQ(echo.Plain(output), plain);
  }
}

TEST(ConsoleEchoTest, ASequenceSplitBetweenPiecesIsNeverShownHalf) {
  ConsoleEcho echo;
  // Leaves the object inside the CSI sequence, so the next call swallows "1;31m".
  EXPECT_EQ(echo.Plain("ab\x1b["), "ab");
  EXPECT_EQ(echo.Plain("1;31mcd"), "cd");
}

}  // namespace
}  // namespace kvix::external
