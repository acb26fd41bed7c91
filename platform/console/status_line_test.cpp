// The status line drawn into a real window layer: its fields at their
// columns, shown only when they apply, the blinking name and the chat and
// yell fields.
#include "platform/console/status_line.h"

#include <gtest/gtest.h>

#include "platform/console/board_windows.h"
#include "platform/console/cp437_literal.h"

namespace platform {
namespace {

// Draws the status line into real board windows on a 25-row screen buffer and compares the last
// row with a line built from texts and 1-based columns. A test fills the shared values, draws a
// set of field bits, then reads characters and attributes back from the screen. SetUp must have
// opened the windows before anything is drawn. Screen and values live through the whole test, so a
// draw without the clear bit lands on top of what the previous draw left.
class StatusLineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(StartBoardWindows(windows, 25, 0x07, 0x30)); }
  std::string Line() const {
    std::string text;
    for (int column = 0; column < 80; ++column) text.push_back(static_cast<char>(screen.At(column, 24).ch));
    return text;
  }
  std::uint8_t AttrAt(int column) const { return screen.At(column - 1, 24).attr; }
  void Draw(std::uint16_t fields) { DrawStatusLine(windows, kStatusWindowSlot, fields, values); }

  ScreenBuffer screen{25};
  WindowLayer windows{screen};
  StatusValues values;
};

// Each text overwrites blanks from its 1-based column. A text running past column 80 would
// lengthen the string, and the comparison would fail.
std::string Padded(std::initializer_list<std::pair<int, std::string_view>> fields) {
  std::string line(80, ' ');
  for (auto [column, text] : fields) line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
  return line;
}

TEST_F(StatusLineTest, LoginAndSessionLines) {
  values.lineSpeed = 2400;
  Draw(kStatusLoginFields);
  EXPECT_EQ(Line(), Padded({{1, " Någon loggar in."_cp437}, {51, "Baud: 2400"}}));

  values.userName = "Anna Andersson";
  values.level = 5;
  values.minutesLeft = 83;
  values.callerKeysLocked = true;
  Draw(kStatusSessionFields);
  // 83 minutes are one hour and 23 minutes, hence 01:23 at column 74.
  EXPECT_EQ(Line(), Padded({{1, " Anna Andersson"}, {51, "Baud: 2400"}, {64, "Priv: 5"},
                            {74, "01:23"}, {79, "L"}}));
  EXPECT_EQ(AttrAt(2), 0x30);
  EXPECT_EQ(AttrAt(74), 0x30);
}

TEST_F(StatusLineTest, FieldsShownOnlyWhenTheyApply) {
  struct Case {
    const char* what;
    StatusValues values;
    std::string line;
  };
  StatusValues console;  // a console session: no speed, level 0, time up
  StatusValues consoleLocked;
  consoleLocked.consoleKeysLocked = true;
  // Both locks share column 79, so with both set the caller's L must win over the console's l.
  StatusValues both = consoleLocked;
  both.callerKeysLocked = true;
  for (const Case& c : {Case{"no speed, no level, no time", console, Padded({{1, " "}})},
                        {"console keys locked", consoleLocked, Padded({{79, "l"}})},
                        {"caller lock shown first", both, Padded({{79, "L"}})}}) {
    SCOPED_TRACE(c.what);
    values = c.values;
    Draw(kStatusSessionFields);
    EXPECT_EQ(Line(), c.line);
  }
}

TEST_F(StatusLineTest, BlinkingNameAndRunningOutOfTime) {
  values.userName = "Bo";
  values.nameBlinking = true;
  values.minutesLeft = 4;
  Draw(kStatusSessionFields);
  // 0x80 is the blink bit on top of the line's 0x30; column 2 holds the name's first letter, after
  // the leading blank.
  EXPECT_EQ(AttrAt(2), 0x30 | 0x80);
  EXPECT_EQ(AttrAt(36), 0x30 | 0x80) << "the name's padding blinks with it";
  EXPECT_EQ(AttrAt(74), 0x30 | 0x80);
  EXPECT_EQ(Line().substr(73, 5), "00:04");
  values.minutesLeft = 0;
  Draw(kStatusTime);  // the minute redraw, without clearing
  EXPECT_EQ(Line().substr(73, 5), "     ") << "a run-out clock is not left standing";
}

TEST_F(StatusLineTest, ChatAndYellFieldsAndTheActiveWindowComesBack) {
  windows.SetAttr(0x0C);
  windows.PutString("abc");
  values.chatLogging = true;
  Draw(kStatusClear | kStatusChatHelp | kStatusChatLog);
  EXPECT_EQ(Line(), Padded({{1, "*"}, {41, "F1 Avsluta  F2 Logfil"}}));
  values.chatLogging = false;
  // With no clear bit, "F1 Avsluta" stays in columns 41 to 50 from the draw before, and the 11
  // characters of the yell text cover columns 51 to 61, where "F2 Logfil" ended.
  Draw(kStatusChatLog | kStatusYell);
  EXPECT_EQ(Line(), Padded({{41, "F1 Avsluta"}, {51, "F1 Svara   "}}));
  EXPECT_EQ(windows.ActiveSlot(), kMainWindowSlot);
  EXPECT_EQ(windows.Attr(), 0x0C);
  EXPECT_EQ(windows.WhereX(), 4);
  EXPECT_EQ(screen.cursorRow(), 0);
}

}  // namespace
}  // namespace platform
