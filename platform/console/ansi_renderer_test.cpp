// The ANSI renderer on screen buffers: only changed cells are sent again,
// attributes in the ANSI colour order, and nothing past a small terminal's
// edges.
#include "platform/console/ansi_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform {
namespace {

// Compares the bytes Render appends with expected sequences and counts, with a fresh screen and
// renderer for each case. A renderer's first output holds the clear and the whole picture, so the
// checks on updates change something afterwards and collect a second string; they depend on the
// record the renderer carries from call to call.
TEST(AnsiRendererTest, OnlyChangedCellsAreSentAgain) {
  ScreenBuffer screen(3);
  AnsiRenderer renderer(3, 80, 3);
  std::string first;
  renderer.Render(screen, first);
  EXPECT_EQ(first.rfind("\x1b[0m\x1b[2J", 0), 0u) << "the first picture starts from a clear terminal";

  std::string nothing;
  renderer.Render(screen, nothing);
  EXPECT_EQ(nothing, "");

  screen.Put(9, 1, Cell{0xC9, 0x1F});  // ╔, bright white on blue
  screen.SetCursor(0, 2);
  std::string one;
  renderer.Render(screen, one);
  // In 0x1F the foreground 15 becomes 97 and the background 1 becomes 44. The last move takes the
  // cursor from just past the glyph to its own place.
  EXPECT_EQ(one, "\x1b[2;10H\x1b[0;97;44m\xE2\x95\x94\x1b[3;1H");
}

TEST(AnsiRendererTest, AttributesInAnsiColourOrder) {
  struct Case { std::uint8_t attr; const char* sgr; };
  for (auto [attr, sgr] : {Case{0x70, "\x1b[0;30;47m"}, {0x01, "\x1b[0;34;40m"},
                           {0x14, "\x1b[0;31;44m"}, {0x08, "\x1b[0;90;40m"},
                           {0x6E, "\x1b[0;93;43m"}, {0xCF, "\x1b[0;97;41;5m"}}) {
    SCOPED_TRACE(attr);
    ScreenBuffer screen(1);
    AnsiRenderer renderer(1, 80, 1);
    // Takes the clear and the blank picture, so that out holds only the one cell and the cursor's
    // return.
    std::string ignored;
    renderer.Render(screen, ignored);
    screen.Put(5, 0, Cell{'x', attr});
    std::string out;
    renderer.Render(screen, out);
    EXPECT_EQ(out, std::string("\x1b[1;6H") + sgr + "x\x1b[1;1H");
  }
}

TEST(AnsiRendererTest, ASmallTerminalIsNeverWrittenPastItsEdges) {
  ScreenBuffer screen(25);
  AnsiRenderer renderer(25, 40, 10);
  for (int row = 0; row < 25; ++row) screen.Fill(0, row, 79, row, Cell{'#', 0x07});
  screen.SetCursor(79, 24);
  std::string out;
  renderer.Render(screen, out);
  // 40 columns by 10 rows; the other 1600 cells are not sent.
  EXPECT_EQ(std::count(out.begin(), out.end(), '#'), 400);
  EXPECT_EQ(out.find("\x1b[11;"), std::string::npos);
  EXPECT_NE(out.rfind("\x1b[10;40H"), std::string::npos) << "the cursor clamped into the terminal";

  renderer.SetTerminalSize(80, 25);
  std::string grown;
  renderer.Render(screen, grown);
  EXPECT_EQ(std::count(grown.begin(), grown.end(), '#'), 2000) << "a resize redraws everything";
}

}  // namespace
}  // namespace platform
