// "extcmd.cfg": the group, the command lines, the limits and the faulty lines.
#include "kvix/external/external_command_file.h"

#include <gtest/gtest.h>

namespace kvix::external {
namespace {

TEST(ExternalCommandFileTest, GroupAndCommandsWithTheirSeparators) {
  const ExternalCommandFile f = ReadExternalCommandFile(
      "; doors of the board\r\n"
      "\r\n"
      "  \"Dörrar\" \"dörrar\"  \r\n"
      "7 2 \"Spela Räkna\" \"räkna\"\r\n"
      "12,,10 , \"Sysop verktyg\",\"Verktyg\"\n"
      "; the end\n");
  EXPECT_EQ(f.badLine, 0);
  ASSERT_TRUE(f.group);
  EXPECT_EQ(f.group->displayName, "Dörrar");
  EXPECT_EQ(f.group->matchName, "dörrar");
  ASSERT_EQ(f.commands.size(), 2u);
  EXPECT_EQ(f.commands[0].number, 7);
  EXPECT_EQ(f.commands[0].level, 2);
  EXPECT_EQ(f.commands[0].displayName, "Spela Räkna");
  EXPECT_EQ(f.commands[0].matchName, "räkna");
  EXPECT_EQ(f.commands[1].number, 12);
  EXPECT_EQ(f.commands[1].level, 10);
  EXPECT_EQ(f.commands[1].matchName, "Verktyg");  // lower-cased when it becomes a row
}

TEST(ExternalCommandFileTest, CommentsOnlyAddNothingAndTheGroupAloneAddsTheGroup) {
  const ExternalCommandFile none = ReadExternalCommandFile("; nothing\n\n   ;\n");
  EXPECT_FALSE(none.group);
  EXPECT_TRUE(none.commands.empty());
  EXPECT_EQ(none.badLine, 0);
  const ExternalCommandFile group = ReadExternalCommandFile("\"Egna\" \"egna\"\n");
  EXPECT_TRUE(group.group);
  EXPECT_TRUE(group.commands.empty());
}

TEST(ExternalCommandFileTest, FaultyLinesAreNamedByTheirNumber) {
  struct Case {
    const char* text;
    int badLine;
  };
  for (const Case& c : {
           Case{"1 2 \"a\" \"b\"\n", 1},                       // a command before the group
           Case{"\"g\" \"g\" x\n", 1},                          // text after the group
           Case{"; c\n\"g\" \"g\"\n1 0 \"a\" \"b\"\n", 3},       // level 0
           Case{"\"g\" \"g\"\n1 11 \"a\" \"b\"\n", 2},           // level 11
           Case{"\"g\" \"g\"\n1 2 \"a\" \"b\n", 2},              // no closing quote
           Case{"\"g\" \"g\"\n1 2 \"a\" \"b\" c\n", 2},          // text after the match name
           Case{"\"g\" \"g\"\n1000 2 \"a\" \"b\"\n", 2},         // no room in the screen name
           Case{"\"g\" \"g\"\n999 2 \"a\" \"b\"\n-1 2 \"a\" \"b\"\n", 3},
           Case{"\"g\" \"g\"\n7x 2 \"a\" \"b\"\n", 2},
           Case{"\"g\"\n", 1},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadExternalCommandFile(c.text).badLine, c.badLine);
  }
}

TEST(ExternalCommandFileTest, TheTwentyFirstCommandAndAllAfterItAreNotRead) {
  std::string text = "\"g\" \"g\"\n";
  for (int i = 1; i <= 21; ++i) text += std::to_string(i) + " 2 \"c\" \"c\"\n";
  text += "this line is never read\n";
  const ExternalCommandFile f = ReadExternalCommandFile(text);
  EXPECT_EQ(f.badLine, 0);
  ASSERT_EQ(f.commands.size(), 20u);
  EXPECT_EQ(f.commands.back().number, 20);
}

TEST(ExternalCommandFileTest, ReadingStopsOnceTheTextsPassTheirRoom) {
  // Group: 2 + 2 bytes; each command 2 * (40 + 1) = 82 bytes: the eleventh
  // brings the texts to 906 > 872 and is the last one read.
  const std::string name(40, 'n');
  std::string text = "\"g\" \"g\"\n";
  for (int i = 1; i <= 15; ++i) text += std::to_string(i) + " 2 \"" + name + "\" \"" + name + "\"\n";
  const ExternalCommandFile f = ReadExternalCommandFile(text);
  EXPECT_EQ(f.commands.size(), 11u);
}

TEST(ExternalCommandFileTest, OnlyTheFirst132CharactersOfALineAreUsed) {
  const std::string longName(140, 'x');
  const ExternalCommandFile f = ReadExternalCommandFile("\"g\" \"g\"\n1 2 \"a\" \"" + longName + "\"\n");
  EXPECT_EQ(f.badLine, 2);  // the closing quote is cut off
}

}  // namespace
}  // namespace kvix::external
