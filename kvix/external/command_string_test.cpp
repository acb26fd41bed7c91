// Command strings read into program, words, options and drop files.
#include "kvix/external/command_string.h"

#include <gtest/gtest.h>

namespace kvix::external {
namespace {

// Anna Vuvu with 12 minutes left, the argument typed as given.
CodeValues Values(std::string name = "Anna Vuvu", std::string arg = "rm x") {
  // The lambda holds its own copies of name and arg, so the lookup stays valid after Values has
  // returned.
  return [name, arg](char code) -> std::optional<std::string> {
    switch (code) {
      case 'U': return name;
      case 'F': return name.substr(0, name.find(' '));
      // A one-word name gives an empty string, not nullopt: the code is still known and merely
      // adds nothing.
      case 'L': return name.find(' ') == std::string::npos ? "" : name.substr(name.find(' ') + 1);
      case 'T': return "12";
      case 'A': return arg;
      case '#': return "517";
      case '*': return "*";
      case 'C': return "/bin/sh";
      // ReadCommandString turns this nullopt into kInvalidCode, which the "*z" and "*Z" cases rely
      // on.
      default: return std::nullopt;
    }
  };
}

TEST(CommandStringTest, ProgramAndWords) {
  struct Case {
    const char* text;
    const char* program;
    std::vector<std::string> args;
  };
  // In "DOORS\GAME.EXE /N*#" the backslash becomes "/", the blank ends the name, and "/N" and the
  // value 517 join into the one word "/N517". In "a**b" the second star is itself a code, whose
  // value is a star.
  for (const Case& c : {
           Case{"DOOR.EXE *U *T", "DOOR.EXE", {"Anna Vuvu", "12"}},
           Case{"PROG/X", "PROG", {"/X"}},
           Case{"  PROG  a  b ", "PROG", {"a", "b"}},
           Case{"PROG*T x", "PROG", {"12", "x"}},
           Case{"/usr/games/arithmetic -o +", "/usr/games/arithmetic", {"-o", "+"}},
           Case{"DOORS\\GAME.EXE /N*#", "DOORS/GAME.EXE", {"/N517"}},
           Case{"*VHOOK.EXE 1zcJ", "HOOK.EXE", {"1zcJ"}},
           Case{"P *L x", "P", {"Vuvu", "x"}},
           Case{"P a**b", "P", {"a*b"}},
           Case{"*C*S*!", "/bin/sh", {}},
           Case{"P *c", "P", {"/bin/sh"}},
       }) {
    SCOPED_TRACE(c.text);
    const CommandStringResult r = ReadCommandString(c.text, Values());
    // ASSERT leaves the test on failure, so the empty optional is not dereferenced below.
    ASSERT_TRUE(r.parsed);
    EXPECT_EQ(r.parsed->program, c.program);
    EXPECT_EQ(r.parsed->args, c.args);
  }
}

TEST(CommandStringTest, CallerTextStaysOneWordAndNeverTheProgram) {
  const CommandStringResult r =
      ReadCommandString("/bin/door *U *A x", Values("a'$(id)'; x", "-rf --help; rm x"));
  ASSERT_TRUE(r.parsed);
  EXPECT_EQ(r.parsed->program, "/bin/door");
  // Three words come out because the string has three blanks, the first of which ends the name;
  // the blanks inside the two values split nothing.
  EXPECT_EQ(r.parsed->args, (std::vector<std::string>{"a'$(id)'; x", "-rf --help; rm x", "x"}));
}

TEST(CommandStringTest, OneWordNameLeavesNoWordForTheRest) {
  // *F gives "Sysop" and *L gives nothing, so EndWord drops that word and 12 becomes the second
  // argument.
  const CommandStringResult r = ReadCommandString("P *F *L *T", Values("Sysop"));
  ASSERT_TRUE(r.parsed);
  EXPECT_EQ(r.parsed->args, (std::vector<std::string>{"Sysop", "12"}));
}

TEST(CommandStringTest, OptionsAndDropFilesInTheirOrder) {
  // The codes stand before the name and leave it unstarted, so the blank after "*s" is skipped and
  // DOOR becomes the program. The lower-case "*s" has to set swap just as "*S" would.
  const CommandStringResult r = ReadCommandString("*D*Q*D*G*M*H*V*-*!*s DOOR", Values());
  ASSERT_TRUE(r.parsed);
  const CommandString& c = *r.parsed;
  EXPECT_EQ(c.dropFiles, (std::vector<DropFile>{DropFile::kDorinfo, DropFile::kDorinfoVariant, DropFile::kDoorSys,
                                                 DropFile::kBoardDoor}));
  EXPECT_TRUE(c.keepLine);
  EXPECT_FALSE(c.logoff);
  EXPECT_FALSE(c.carrierCheck);
  EXPECT_FALSE(c.chargeTime);
  EXPECT_TRUE(c.swap);
  EXPECT_FALSE(c.commandProcessor);
  // A string without codes shows the defaults, so the checks above can't pass merely because a
  // field started out that way.
  const CommandStringResult plain = ReadCommandString("DOOR", Values());
  ASSERT_TRUE(plain.parsed);
  EXPECT_TRUE(plain.parsed->logoff && plain.parsed->carrierCheck && plain.parsed->chargeTime);
  EXPECT_FALSE(plain.parsed->keepLine || plain.parsed->swap);
}

TEST(CommandStringTest, FaultyStrings) {
  struct Case {
    const char* text;
    CommandStringError error;
    char code;
  };
  // In "*V*T" the value 12 goes into a word and not into the name, so there is still no program.
  // "*z" and "*Z" differ only in the reported letter, which keeps its written case.
  for (const Case& c : {
           Case{"DOOR *", CommandStringError::kNoFlag, 0},
           Case{"DOOR *z", CommandStringError::kInvalidCode, 'z'},
           Case{"DOOR *Z", CommandStringError::kInvalidCode, 'Z'},
           Case{"*V*T", CommandStringError::kNoProgram, 0},
           Case{"   ", CommandStringError::kNoProgram, 0},
           Case{"*C -c echo*U", CommandStringError::kValueInScript, 'U'},
           Case{"*C -ec *A", CommandStringError::kValueInScript, 'A'},
       }) {
    SCOPED_TRACE(c.text);
    const CommandStringResult r = ReadCommandString(c.text, Values());
    EXPECT_FALSE(r.parsed);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.badCode, c.code);
  }
}

TEST(CommandStringTest, CommandProcessorGetsValuesAsPositionalParameters) {
  // No "-c" word comes before the name here, so ValueInScript finds nothing and the value is
  // accepted as one argument.
  const CommandStringResult r = ReadCommandString("*C /srv/doors/run.sh *U", Values("a'$(id)'; x"));
  ASSERT_TRUE(r.parsed);
  EXPECT_TRUE(r.parsed->commandProcessor);
  EXPECT_EQ(r.parsed->program, "/bin/sh");
  EXPECT_EQ(r.parsed->args, (std::vector<std::string>{"/srv/doors/run.sh", "a'$(id)'; x"}));
}

}  // namespace
}  // namespace kvix::external
