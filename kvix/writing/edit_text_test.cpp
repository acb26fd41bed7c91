// The lines of a text being written: word wrap, raw appending, and line
// operations keeping the line table and the bytes in step.
#include "kvix/writing/edit_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kvix::writing {
namespace {

std::string Dumped(std::string_view input) {
  EditText t;
  for (const char c : input) EXPECT_TRUE(t.DumpChar(static_cast<std::uint8_t>(c)));
  t.CloseLastLine();
  return t.Bytes();
}

TEST(EditTextTest, WrapPointTakesTheWordBackToTheLastBreakWithinReach) {
  struct Case {
    std::string line;
    char typed;
    std::size_t cut;
  };
  const std::string full(70, 'a');
  for (const auto& [line, typed, cut] : {
           Case{full + " abcd", 'x', 71},            // the word after the blank moves
           Case{full + ",abcd", 'x', 71},            // a comma is a break too
           Case{std::string(75, 'a'), 'x', 75},      // no break within 20: nothing moves
           Case{std::string(50, 'a') + " " + std::string(24, 'b'), 'x', 75},  // the blank is 24 back
           Case{full + " ab..", '.', 71},            // break characters before a typed one are passed over
       }) {
    SCOPED_TRACE(line);
    EXPECT_EQ(WrapPoint(line, typed), cut);
  }
}

TEST(EditTextTest, DumpingWrapsSoftlyAndEndsHard) {
  const std::string words = std::string(73, 'a') + " bcd";
  // The word "bcd" goes on to line 2; line 1 keeps no CR (a soft end).
  EXPECT_EQ(Dumped(words + "\r"), std::string(73, 'a') + " " + "bcd\r");
  EditText t;
  for (const char c : words + "\r") t.DumpChar(static_cast<std::uint8_t>(c));
  EXPECT_EQ(t.Line(1), std::string(73, 'a') + " ");
  EXPECT_FALSE(t.EndsHard(1));
  EXPECT_EQ(t.Line(2), "bcd\r");
  // A blank as the 76th character stays on the line and opens line 2.
  EditText blank;
  for (const char c : std::string(75, 'a') + " b") blank.DumpChar(static_cast<std::uint8_t>(c));
  EXPECT_EQ(blank.Line(1), std::string(75, 'a') + " ");
  EXPECT_EQ(blank.Line(2), "b");
  // TAB fills to the next multiple of 8; other control bytes are dropped.
  EXPECT_EQ(Dumped("ab\tc\x07" "d\r"), "ab      cd\r");
}

TEST(EditTextTest, LineOperationsKeepBytesAndTableInStep) {
  EditText t = EditText::FromBody("one\rtwo\rthree\r");
  ASSERT_EQ(t.Lines(), 3);
  t.ReplaceLine(2, "TWO!\r");
  t.InsertLineBefore(1, "zero\r");
  EXPECT_EQ(t.Bytes(), "zero\rone\rTWO!\rthree\r");
  t.RemoveLines(2, 3);
  EXPECT_EQ(t.Bytes(), "zero\rthree\r");
  EXPECT_EQ(t.Line(2), "three\r");
  t.OpenLineAfter(2);
  EXPECT_EQ(t.Lines(), 3);
  EXPECT_EQ(t.Line(3), "");
  t.RemoveLines(1, 3);
  EXPECT_EQ(t.Lines(), 1);
  EXPECT_EQ(t.Bytes(), "");
}

TEST(EditTextTest, AFullTextTakesNoMore) {
  EditText t;
  std::size_t taken = 0;
  while (t.DumpChar('\r')) ++taken;
  EXPECT_EQ(t.Lines(), kMaxLines);
  EXPECT_EQ(taken, static_cast<std::size_t>(kMaxLines - 1));
}

}  // namespace
}  // namespace kvix::writing
