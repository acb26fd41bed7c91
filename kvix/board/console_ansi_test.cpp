// The console's reading of a screen's ANSI sequences on a real cell screen
// with the board's windows: where the text lands and in which attribute.
#include "kvix/board/console_ansi.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/board_windows.h"
#include "platform/console/screen_buffer.h"

namespace kvix::board {
namespace {

// Feeds byte strings one byte at a time to an interpreter over a real cell screen, then reads
// single cells back. The first test runs a table in which each row names one cell to inspect once
// its whole string is in. The second stops inside a sequence and checks what a reset leaves
// behind. The board's windows must be opened before the first byte, because the interpreter writes
// into the active one.
struct Case {
  const char* what;
  std::string bytes;
  int column, row;   // 1-based cell that must show `ch`
  char ch;
  std::uint8_t attr;
};

TEST(ConsoleAnsiTest, SequencesMoveColourAndClearInTheMainWindow) {
  // Expected attributes hold background in the high half and foreground in the low. For "31;44",
  // ANSI red 1 becomes 4 and ANSI blue 4 becomes 1, giving 0x14; bright and blink add 0x08 and
  // 0x80 to 0x07, giving 0x8F.
  const Case cases[] = {
      {"plain text", "ab", 2, 1, 'b', 0x07},
      {"position row;column", "\x1b[3;5Hx", 5, 3, 'x', 0x07},
      {"position default home", "zz\x1b[Hx", 1, 1, 'x', 0x07},
      {"f as H", "\x1b[2;2fx", 2, 2, 'x', 0x07},
      {"down and right", "\x1b[2B\x1b[3Cx", 4, 3, 'x', 0x07},
      {"up kept on screen", "\x1b[9Ax", 1, 1, 'x', 0x07},
      {"left kept on screen", "ab\x1b[9Dx", 1, 1, 'x', 0x07},
      {"right kept in the window", "\x1b[200Cx", 80, 1, 'x', 0x07},
      {"colours in ANSI order", "\x1b[31;44mx", 1, 1, 'x', 0x14},
      {"bright and blink", "\x1b[1;5mx", 1, 1, 'x', 0x8F},
      {"reset", "\x1b[1;31m\x1b[0mx", 1, 1, 'x', 0x07},
      {"save and restore", "\x1b[2;3H\x1b[s\x1b[5;5H\x1b[ux", 3, 2, 'x', 0x07},
      {"clear to the end of the line", "abc\x1b[2D\x1b[K", 2, 1, ' ', 0x07},
      {"clear the window", "abc\x1b[2Jx", 1, 1, 'x', 0x07},
      {"unknown final has no effect", "\x1b[5zx", 1, 1, 'x', 0x07},
      {"ESC without [ is shown", "\x1bQ", 2, 1, 'Q', 0x07},
      {"too many parameters are shown", "\x1b[1111111111111111111111111", 1, 1, 0x1b, 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each row, so no cursor position, colour or saved cursor carries over.
    platform::ScreenBuffer screen{25};
    platform::WindowLayer windows{screen};
    ASSERT_TRUE(platform::StartBoardWindows(windows, 25, 0x07, 0x70));
    ConsoleAnsi ansi;
    for (const char b : c.bytes) ansi.Put(windows, static_cast<std::uint8_t>(b));
    const platform::Cell cell = screen.At(c.column - 1, c.row - 1);
    EXPECT_EQ(cell.ch, static_cast<std::uint8_t>(c.ch));
    EXPECT_EQ(cell.attr, c.attr);
    // Row index 24 is the 25th line, below the main window, so a clear or move that escaped the
    // window would show here.
    EXPECT_EQ(screen.At(0, 24).ch, ' ') << "the status line stays";
  }
}

TEST(ConsoleAnsiTest, ResetEndsAHalfSequenceAndGoesBackToTheNormalAttribute) {
  platform::ScreenBuffer screen{25};
  platform::WindowLayer windows{screen};
  ASSERT_TRUE(platform::StartBoardWindows(windows, 25, 0x07, 0x70));
  ConsoleAnsi ansi;
  for (const char b : std::string("\x1b[1;32mg\x1b[4")) ansi.Put(windows, static_cast<std::uint8_t>(b));
  ansi.Reset(windows);
  ansi.Put(windows, 'n');
  EXPECT_EQ(screen.At(0, 0).attr, 0x0A);
  EXPECT_EQ(screen.At(1, 0).ch, 0x1b);  // the cut sequence shown as text
  // ESC, "[" and "4" take columns 0 to 2 after the "g", so "n" lands in column 4.
  EXPECT_EQ(screen.At(4, 0).ch, 'n');
  EXPECT_EQ(screen.At(4, 0).attr, 0x07);
}

}  // namespace
}  // namespace kvix::board
