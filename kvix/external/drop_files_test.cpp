// The drop files' lines and the board's record at the layout's offsets.
#include "kvix/external/drop_files.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace kvix::external {
namespace {

// Checks the drop file builders against lines and bytes worked out from one sample caller. Anna()
// returns a fresh DoorFacts, and a test changes the fields it is about before it builds anything.
// LinesOf cuts the text files back into lines so that they can be compared by position, while the
// binary record is checked byte by byte.
DoorFacts Anna() {
  DoorFacts f;
  f.bbsName = "Testbasen";
  f.sysopName = "Sys Op";
  // The note in brackets lets DOOR.SYS show its cut at "(", which leaves "Anna Vuvu " with the
  // blank.
  f.userName = "Anna Vuvu (Sthlm)";
  f.realName = "Anna Vuvu";
  f.phone = "08-123456";
  f.userNumber = 517;
  f.level = 5;
  f.termType = 1;
  f.screenLines = 25;
  f.charset = 1;
  f.termFlags = 1;
  f.loginCount = 42;
  f.expert = true;
  f.linePort = 1;
  f.lineSpeed = 38400;
  // The 59 odd seconds show the rounding: 779 / 60 gives 12 minutes, not 13.
  f.secondsLeft = 12 * 60 + 59;
  f.localEcho = true;
  f.programStamp = 23040;
  f.flowControl = 2;
  f.screenHeight = 24;
  return f;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
    // EXPECT only records the failure. Without the break, npos + 2 would wrap round to 1 and the
    // loop would go on from there.
    if (end == std::string::npos) break;
    // Two line ends in a row give an empty string here, so blank lines count and later lines keep
    // their index.
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

TEST(DropFilesTest, DorinfoHasTwelveLines) {
  const std::vector<std::string> expected{"Testbasen", "Sys", "Op", "COM1", "38400 BAUD,n,8,1", "0", "Anna",
                                          "Vuvu", "Monkey Island,TM", "1", "5", "12"};
  EXPECT_EQ(LinesOf(DorinfoText(Anna(), false)), expected);
}

TEST(DropFilesTest, DorinfoGraphicsSecurityAndConsole) {
  struct Case {
    std::uint8_t termType, level;
    bool variant;
    std::uint16_t port;
    const char* graphics;
    const char* security;
    const char* com;
    const char* speed;
  };
  // Type 4 gives graphics 2, or 1 with the variant; types 0 and 2 give 0, variant or not. Levels 9
  // and 10 stand on either side of the jump to 32000.
  for (const Case& c : {Case{4, 5, false, 1, "2", "5", "COM1", "38400 BAUD,n,8,1"},
                        Case{4, 5, true, 1, "1", "5", "COM1", "38400 BAUD,n,8,1"},
                        Case{0, 10, false, 0, "0", "32000", "COM0", "0 BAUD,n,8,1"},
                        Case{2, 9, true, 0, "0", "9", "COM0", "0 BAUD,n,8,1"}}) {
    SCOPED_TRACE(c.graphics + std::string(" ") + c.security);
    DoorFacts f = Anna();
    f.termType = c.termType;
    f.level = c.level;
    f.linePort = c.port;
    // Anna's 38400 has to be cleared by hand, since the builder writes the speed it is given even
    // for port 0.
    if (c.port == 0) f.lineSpeed = 0;
    const std::vector<std::string> lines = LinesOf(DorinfoText(f, c.variant));
    // Stops the test if lines are lacking, so the indexes below stay in range.
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[3], c.com);
    EXPECT_EQ(lines[4], c.speed);
    EXPECT_EQ(lines[9], c.graphics);
    EXPECT_EQ(lines[10], c.security);
  }
}

TEST(DropFilesTest, DorinfoOneWordNameLeavesTheRestEmpty) {
  DoorFacts f = Anna();
  f.userName = "Sysop";
  const std::vector<std::string> lines = LinesOf(DorinfoText(f, false));
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[6], "Sysop");
  // The empty second part still has a line of its own; without it every later line would move up
  // by one.
  EXPECT_EQ(lines[7], "");
}

TEST(DropFilesTest, DoorSysHasThirtyOneLines) {
  // The time left appears twice, as 779 seconds and then as 12 minutes.
  const std::vector<std::string> expected{
      "COM1:", "38400", "8", "1", "N", "Y", "Y", "Y", "Y", "Anna Vuvu ", "Monkey Island,TM", "08-123456", "", "",
      "5", "42", "01/01/92", "779", "12", "GR", "24", "Y", "A", "A", "01/01/99", "517", "Z", "0", "0", "0", "0"};
  EXPECT_EQ(LinesOf(DoorSysText(Anna())), expected);
}

TEST(DropFilesTest, DoorSysGraphicsNeedColoursAndTheIbmSet) {
  struct Case {
    std::uint8_t termFlags, charset;
    const char* graphics;
  };
  // Flag bit 1 or 2 alone is enough with charset 1, but flags 3 with charset 0 still give "NG".
  for (const Case& c : {Case{1, 1, "GR"}, Case{2, 1, "GR"}, Case{0, 1, "NG"}, Case{3, 0, "NG"}, Case{1, 3, "NG"}}) {
    SCOPED_TRACE(testing::Message() << int(c.termFlags) << "/" << int(c.charset));
    DoorFacts f = Anna();
    f.termFlags = c.termFlags;
    f.charset = c.charset;
    // at() throws if the text has fewer than 20 lines, where [] would read past the end.
    EXPECT_EQ(LinesOf(DoorSysText(f)).at(19), c.graphics);
  }
}

TEST(DropFilesTest, DoorSysConsoleSessionAndSysop) {
  DoorFacts f = Anna();
  f.linePort = 0;
  f.lineSpeed = 0;
  f.level = 10;
  f.localEcho = false;
  f.expert = false;
  const std::vector<std::string> lines = LinesOf(DoorSysText(f));
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[0], "COM0:");
  EXPECT_EQ(lines[1], "0");
  EXPECT_EQ(lines[5], "N");
  // The level is written as it stands here, unlike in DORINFO1.DEF, where 10 becomes 32000.
  EXPECT_EQ(lines[14], "10");
  EXPECT_EQ(lines[21], "N");
}

TEST(DropFilesTest, BoardRecordFieldsAtTheirOffsets) {
  DoorFacts f = Anna();
  f.keyboardLocked = true;
  f.extraSafety = true;
  // The bytes within each number differ, so a swapped byte order would show: 0x1234 must be stored
  // as 0x34, 0x12.
  f.lineSpeed = 0x1234;
  f.programStamp = 0x11223344;
  f.userNumber = 0x0205;
  // Only the low byte has a place in the record, so offset 18 must hold 0x03.
  f.linePort = 0x0103;
  const auto r = BoardDoorRecord(f);
  ASSERT_EQ(r.size(), 93u);
  const auto at = [&](std::size_t i) { return std::to_integer<int>(r[i]); };
  struct Case {
    std::size_t offset;
    int value;
  };
  // Offset 8 is 1 + 2 + 4 = 7, with the echo bit coming from Anna(). The 17 characters of the user
  // name fill offsets 21 to 37, with the NUL at 38; the 9 of the real name fill 57 to 65, with the
  // NUL at 66.
  for (const Case& c : {Case{0, 1}, {1, 0}, {2, 0x34}, {3, 0x12}, {4, 0x44}, {5, 0x33}, {6, 0x22}, {7, 0x11},
                        {8, 0x07}, {9, 0}, {10, 1}, {11, 25}, {12, 1}, {13, 1}, {14, 0x05}, {15, 0x02},
                        {16, 12}, {17, 0}, {18, 0x03}, {19, 2}, {20, 5}, {21, 'A'}, {37, ')'}, {38, 0},
                        {57, 'A'}, {65, 'u'}, {66, 0}, {92, 0}}) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(at(c.offset), c.value);
  }
}

TEST(DropFilesTest, BoardRecordFlagsOneByOne) {
  struct Case {
    bool echo, locked, safety;
    int flags;
  };
  // One flag at a time, so two exchanged bits would be noticed, which the sum 7 above can't show.
  for (const Case& c : {Case{false, false, false, 0}, {true, false, false, 1}, {false, true, false, 2},
                        {false, false, true, 4}}) {
    SCOPED_TRACE(c.flags);
    DoorFacts f = Anna();
    f.localEcho = c.echo;
    f.keyboardLocked = c.locked;
    f.extraSafety = c.safety;
    EXPECT_EQ(std::to_integer<int>(BoardDoorRecord(f)[8]), c.flags);
  }
}

}  // namespace
}  // namespace kvix::external
