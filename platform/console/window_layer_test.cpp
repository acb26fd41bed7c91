// The window layer on a screen buffer: wrapping, scrolling below the last
// row, control characters, attribute nibbles, the framed debug window and
// what it gives back.
#include "platform/console/window_layer.h"

#include <gtest/gtest.h>

#include "platform/console/board_windows.h"

namespace platform {
namespace {

// The characters of a screen row, 1-based columns first..last inclusive.
std::string Text(const ScreenBuffer& screen, int row, int first = 1, int last = 80) {
  std::string text;
  for (int column = first; column <= last; ++column)
    text.push_back(static_cast<char>(screen.At(column - 1, row - 1).ch));
  return text;
}

// Takes the column before the row, the other way round from Text; both are 1-based.
std::uint8_t AttrAt(const ScreenBuffer& screen, int column, int row) {
  return screen.At(column - 1, row - 1).attr;
}

// Opens the board windows on 25 rows: a 24-row main window above the status line. The status line
// gets some text, so a test can see that output and clearing in the main window leave it alone.
class BoardScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartBoardWindows(windows, 25, 0x07, 0x70));
    DrawStatus();
  }
  void DrawStatus() {
    windows.Activate(kStatusWindowSlot);
    windows.PutString(" status");
    // The main window is activated last, so whatever a test writes goes there.
    windows.Activate(kMainWindowSlot);
  }
  ScreenBuffer screen{25};
  WindowLayer windows{screen};
};

TEST_F(BoardScreen, PastTheRightEdgeTheTextGoesOnTheNextLine) {
  windows.PutString(std::string(80, 'a') + "b");
  EXPECT_EQ(Text(screen, 1), std::string(80, 'a'));
  EXPECT_EQ(Text(screen, 2, 1, 2), "b ");
  EXPECT_EQ(windows.WhereX(), 2);
  EXPECT_EQ(windows.WhereY(), 2);
}

TEST_F(BoardScreen, AFullLineAndCrLfGiveNoBlankLine) {
  windows.PutString(std::string(80, 'a'));
  EXPECT_EQ(windows.WhereX(), 80) << "the cursor rests on the last column";
  EXPECT_EQ(windows.WhereY(), 1);
  // CR returns to the start of the full row and LF goes down one. Had the row wrapped when its
  // 80th character was written, the b would land in row 3.
  windows.PutString("\r\nb");
  EXPECT_EQ(Text(screen, 2, 1, 1), "b");
}

TEST_F(BoardScreen, BelowTheLastRowTheMainWindowScrollsAndTheStatusLineStays) {
  windows.SetAttr(0x1E);
  for (int line = 1; line <= 25; ++line) windows.Printf("line %d\r\n", line);
  // 25 lines and a final newline in a 24-row window: lines 3..25 are left, then a blank row.
  EXPECT_EQ(Text(screen, 1, 1, 7), "line 3 ");
  EXPECT_EQ(Text(screen, 23, 1, 7), "line 25");
  EXPECT_EQ(Text(screen, 24), std::string(80, ' '));
  EXPECT_EQ(AttrAt(screen, 1, 24), 0x1E) << "the new line is blank in the current attribute";
  EXPECT_EQ(Text(screen, 25, 1, 8), " status ");
  EXPECT_EQ(AttrAt(screen, 1, 25), 0x70);
  // Buffer positions are 0-based, so 23 is row 24, the last one of the main window.
  EXPECT_EQ(screen.cursorRow(), 23);
  EXPECT_EQ(screen.cursorColumn(), 0);
}

TEST_F(BoardScreen, ControlCharactersAndClearing) {
  // row1 holds the first four characters of row 1 and x the 1-based cursor column after the text.
  struct Case { const char* what; std::string text; std::string row1; int x; };
  // In the first case two BS go from column 4 to column 2, X replaces the b and the cursor ends at
  // 3. The literal after \x01 is split because a hex escape takes in every hex digit that follows,
  // so an unsplit b would become part of the number.
  const Case cases[] = {
      {"BS moves left without erasing", "abc\b\bX", "aXc ", 3},
      {"BS stops at column 1", "\b\bab", "ab  ", 3},
      {"CR goes to column 1", "abc\rX", "Xbc ", 2},
      {"BEL is not shown", "a\ab", "ab  ", 3},
      {"other controls show their pictures", "a\x01" "b", "a\x01" "b ", 4},
      {"BS after a full line stays on it", std::string(80, 'z') + "\bY", std::string(3, 'z') + "z", 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the previous case's text and brings the cursor home, so each case starts at column 1
    // of row 1.
    windows.Clear();
    windows.PutString(c.text);
    EXPECT_EQ(Text(screen, 1, 1, 4), c.row1);
    EXPECT_EQ(windows.WhereX(), c.x);
  }
  windows.Clear();
  windows.PutString("0123456789\r\nabcdefghij\r\nABCDEFGHIJ");
  // The cell under the cursor is cleared too: from column 5 on, only the first four characters of
  // the row are left.
  windows.GotoXY(5, 2);
  windows.ClearEol();
  EXPECT_EQ(Text(screen, 2, 1, 10), "abcd      ");
  EXPECT_EQ(Text(screen, 1, 1, 10), "0123456789");
  windows.GotoXY(3, 1);
  windows.ClearEos();
  EXPECT_EQ(Text(screen, 1, 1, 10), "01        ");
  EXPECT_EQ(Text(screen, 3, 1, 10), "          ");
  EXPECT_EQ(Text(screen, 25, 1, 7), " status") << "clearing the main window spares the status line";
  // Both values are out of range and are clamped separately, 200 down to column 80 and 0 up to row
  // 1.
  windows.GotoXY(200, 0);
  EXPECT_EQ(windows.WhereX(), 80);
  EXPECT_EQ(windows.WhereY(), 1);
}

TEST_F(BoardScreen, AttributeNibbles) {
  windows.SetAttr(0x17);
  windows.SetForeground(0x0E);
  EXPECT_EQ(windows.Attr(), 0x1E);
  windows.SetBackground(0x04);
  EXPECT_EQ(windows.Attr(), 0x4E);
  windows.PutChar('x');
  EXPECT_EQ(AttrAt(screen, 1, 1), 0x4E);
}

TEST_F(BoardScreen, TheDebugWindowIsFramedShadowedAndGivesBackWhatWasUnder) {
  windows.SetAttr(0x02);
  // Each number is padded to a full row without a newline, so the next one wraps to the row below.
  // 23 such rows fit the 24-row window without scrolling and put known characters under the debug
  // window.
  for (int line = 1; line <= 23; ++line) windows.Printf("%-80d", line);
  windows.GotoXY(7, 4);
  // A copy of the whole buffer, taken after the last cursor move, to compare with once the window
  // is closed.
  const ScreenBuffer before = screen;
  ASSERT_TRUE(windows.Create(2, DebugWindowDefinition(), true));
  // Frame at columns 10-70, rows 7-17; title " Debug " from column 11 in 4Fh.
  EXPECT_EQ(Text(screen, 7, 10, 20), "\xDA Debug \xC4\xC4\xC4");
  EXPECT_EQ(AttrAt(screen, 10, 7), 0x1F);
  EXPECT_EQ(AttrAt(screen, 11, 7), 0x4F);
  // The title's seven characters take columns 11 to 17, so column 18 is back in the frame's
  // attribute.
  EXPECT_EQ(AttrAt(screen, 17, 7), 0x4F);
  EXPECT_EQ(AttrAt(screen, 18, 7), 0x1F);
  EXPECT_EQ(Text(screen, 7, 70, 70), "\xBF");
  EXPECT_EQ(Text(screen, 17, 10, 10), "\xC0");
  EXPECT_EQ(Text(screen, 17, 70, 70), "\xD9");
  EXPECT_EQ(Text(screen, 12, 10, 10), "\xB3");
  EXPECT_EQ(Text(screen, 12, 11, 69), std::string(59, ' '));
  // The shadow darkens what lies right of and below the window, keeping its characters.
  EXPECT_EQ(AttrAt(screen, 71, 8), kShadowAttr);
  EXPECT_EQ(AttrAt(screen, 71, 18), kShadowAttr);
  EXPECT_EQ(AttrAt(screen, 11, 18), kShadowAttr);
  // The shadow starts one row below the top edge and one column right of the left edge, so these
  // two cells keep the main window's 0x02.
  EXPECT_EQ(AttrAt(screen, 71, 7), 0x02);
  EXPECT_EQ(AttrAt(screen, 10, 18), 0x02);
  // 0-based, this is column 71 of row 8, a cell in the shadow.
  EXPECT_EQ(screen.At(70, 7).ch, before.At(70, 7).ch);
  // Text goes inside the frame and wraps there.
  windows.PutString(std::string(60, 'x'));
  EXPECT_EQ(Text(screen, 8, 11, 69), std::string(59, 'x'));
  // The inside is 59 columns wide, so the 60th x wraps to the next row, right after the frame's
  // left edge.
  EXPECT_EQ(Text(screen, 9, 10, 12), "\xB3x ");
  EXPECT_EQ(screen.cursorColumn(), 11);
  EXPECT_EQ(screen.cursorRow(), 8);

  windows.Close(2);
  // Covers the shadow's cells as well as the window's own. ASSERT stops at the first cell that
  // differs, so one wrong restore does not report up to 2000 failures.
  for (int row = 0; row < 25; ++row)
    for (int column = 0; column < 80; ++column) ASSERT_EQ(screen.At(column, row), before.At(column, row));
  EXPECT_EQ(windows.ActiveSlot(), kMainWindowSlot);
  EXPECT_EQ(windows.WhereX(), 7) << "the main window's cursor and attribute are as they were";
  EXPECT_EQ(windows.WhereY(), 4);
  EXPECT_EQ(windows.Attr(), 0x02);
  EXPECT_EQ(screen.cursorColumn(), 6);
  EXPECT_EQ(screen.cursorRow(), 3);
}

TEST_F(BoardScreen, ShutDownClearsTheStatusLineInPlainWhiteAndParksTheCursor) {
  windows.PutString("session text");
  // Leaves no window active but keeps the text of the main window on the screen.
  ShutDownBoardWindows(windows, screen);
  EXPECT_EQ(Text(screen, 25), std::string(80, ' '));
  EXPECT_EQ(AttrAt(screen, 1, 25), 0x07);
  EXPECT_EQ(windows.ActiveSlot(), std::nullopt);
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 0);
  // With no active window the output goes nowhere, so row 1 still begins with the session's text.
  windows.PutString("dropped");
  EXPECT_EQ(Text(screen, 1, 1, 12), "session text");
}

TEST(WindowLayerTest, SlotsAndDefinitionsThatCannotBeCreated) {
  ScreenBuffer screen(25);
  WindowLayer windows(screen);
  WindowDefinition small{};
  small.right = 10;
  small.bottom = 5;
  struct Case { const char* what; int slot; WindowDefinition definition; };
  // Each copy differs from a definition that fits by one bad edge, or for tinyFrame by a
  // two-column frame, so a refusal can come from that alone.
  WindowDefinition wide = small, tall = small, inverted = small, tinyFrame = small;
  wide.right = 81;
  tall.bottom = 26;
  inverted.left = 11;
  tinyFrame.right = 2;
  tinyFrame.flags = kWindowFrame;
  for (const Case& c : {Case{"slot below range", -1, small}, {"slot above range", 128, small},
                        {"wider than the screen", 3, wide}, {"taller than the screen", 3, tall},
                        {"left of its own left edge", 3, inverted},
                        {"a frame with no inside", 3, tinyFrame}}) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(windows.Create(c.slot, c.definition, true));
  }
  // The size is unchanged; text on the frame gives the window a text area two columns wide.
  tinyFrame.flags |= kWindowTextOnFrame;
  EXPECT_TRUE(windows.Create(3, tinyFrame, false)) << "text on the frame needs no inside";
  EXPECT_FALSE(windows.Create(3, small, false)) << "slot in use";
  // Slot 3 is taken already, so this fills the other 127. Closing 77 then leaves it as the one
  // free slot for FreeSlot to find.
  for (int slot = 0; slot < WindowLayer::kSlots; ++slot) {
    if (slot != 3) {
      ASSERT_TRUE(windows.Create(slot, small, false));
    }
  }
  EXPECT_EQ(windows.FreeSlot(), std::nullopt);
  windows.Close(77);
  EXPECT_EQ(windows.FreeSlot(), 77);
  EXPECT_EQ(windows.ActiveSlot(), std::nullopt) << "windows created without activation stay inactive";
  EXPECT_FALSE(windows.Activate(77));
}

TEST(WindowLayerTest, AWindowIsDrawnAtItsFirstActivationOnly) {
  ScreenBuffer screen(25);
  WindowLayer windows(screen);
  WindowDefinition d{};
  d.left = 5;
  d.top = 5;
  d.right = 20;
  d.bottom = 8;
  d.textAttr = 0x30;
  // A fill other than a blank tells the cleared text area from a screen nobody has drawn on.
  d.fill = 0xB0;
  d.flags = kWindowClearOnShow | kWindowFrame;
  d.title = "abc";
  d.titlePosition = kTitleRight;
  ASSERT_TRUE(windows.Create(4, d, false));
  EXPECT_EQ(screen.At(4, 4).ch, ' ') << "not drawn before it is activated";
  ASSERT_TRUE(windows.Activate(4));
  EXPECT_EQ(screen.At(4, 4).ch, 0xC9);
  // The right corner is cell 19, so a three-character title takes cells 16 to 18.
  EXPECT_EQ(screen.At(16, 4).ch, 'a') << "right title ends before the corner";
  EXPECT_EQ(screen.At(18, 4).ch, 'c');
  EXPECT_EQ(screen.At(5, 5).ch, 0xB0);
  EXPECT_EQ(screen.At(5, 5).attr, 0x30);
  windows.PutString("hi");
  // Has the same place and look as window 4, so drawing it covers the "hi".
  ASSERT_TRUE(windows.Create(5, d, true));
  windows.Close(5);  // no screen was saved: the cells stay as drawn
  EXPECT_EQ(screen.At(5, 5).ch, 0xB0);
  EXPECT_EQ(windows.ActiveSlot(), 4);
  // Window 4 still has its own cursor after two characters, so the text lands at origin cell 5
  // plus 2, which is cell 7.
  windows.PutString("!");
  ASSERT_TRUE(windows.Activate(4));
  EXPECT_EQ(screen.At(7, 5).ch, '!') << "activating again does not clear";
}

}  // namespace
}  // namespace platform
