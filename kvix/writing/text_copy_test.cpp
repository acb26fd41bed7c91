// "Spara (text till fil)" from a caller's line: the copy's format, names kept
// inside the save directory, existing files replaced or appended to, and a
// text the caller may not read never touching the target.
#include "kvix/writing/text_copy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/reading_state.h"
#include "kvix/parser/key_wait.h"
#include "kvix/parser/scripted_caller.h"
#include "kvix/reading/session_store_test_support.h"
#include "kvix/writing/file_areas.h"
#include "platform/console/cp437.h"
#include "platform/console/cp437_literal.h"

namespace kvix::writing {
namespace {

namespace fs = std::filesystem;
using namespace platform::cp437_literals;
using parser::testing::ReadWholeFile;

constexpr std::uint16_t kOpen = 513;
constexpr std::uint16_t kClosed = 514;

// Sets up a caller on the line with one readable and one closed text. Save runs the command with
// scripted keys and returns what was printed, so a test can check both the messages and the files
// under "files".
class TextCopyTest : public reading::testing::SessionStoreTest {
 protected:
  void SetUp() override {
    SessionStoreTest::SetUp();
    MakeConference(kOpen, "Allmänt"_cp437, common::kRightsOpen, 1);
    MakeConference(kClosed, "Hemligt", common::kRightsClosed, 1);
    LogIn(kUser);
    board::CurrentUser().user.record.Level = 5;
    // A question with no key left to answer it would have no end, so the process reports the
    // output so far and exits with 99 at once.
    parser::ProcessKeyWait().Hooks().endProgram = [this](int) {
      std::fprintf(stderr, "the scripted keys ran out after: %s\n", Seen().c_str());
      std::_Exit(99);
    };
    board::Program().linePort = 1;  // a caller on the line: names stay inside "files"
    fs::create_directories(dir_ / "files");
    // The order gives the numbers the tests use: the open text is 1 and the closed one is 2.
    open_ = Write({kOpen});
    closed_ = Write({kClosed});
  }
  void TearDown() override {
    // The setting belongs to the whole program and would otherwise reach the tests that follow.
    board::Program().linePort = 0;
    SessionStoreTest::TearDown();
  }

  // "spara <argument>", with `keys` for any question asked.
  std::string Save(const std::string& argument, const std::string& keys = "") {
    // Cleared first so that the returned output is this command's alone.
    ClearSeen();
    board::Program().argBuffer = argument;
    // The keys must be waiting before the command starts, since it reads them while it runs.
    keys_.Type(keys);
    SaveTextCommand(kCopyToFile);
    return Seen();
  }

  std::uint16_t open_ = 0, closed_ = 0;
};

TEST_F(TextCopyTest, ACopyHoldsHeaderBodyAndAuthorLine) {
  const std::string seen = Save("1, kopia.txt");
  EXPECT_NE(seen.find("Text 1 sparad till fil kopia.txt"), std::string::npos) << seen;
  const std::string copy = ReadWholeFile(dir_ / "files/kopia.txt");
  // The expected piece runs from the end of the header across the body "Hej" to the author line,
  // which pins down both empty lines.
  EXPECT_NE(copy.find("Test\n\nHej\n\n(Text 1 av Sysop Sysopsson)\n"), std::string::npos) << copy;
}

// Without a number the text read last is the one saved or printed.
TEST_F(TextCopyTest, WithoutATextNumberTheCurrentTextIsTaken) {
  // No text has been read yet, so the command must say so and create no file.
  std::string seen = Save("kopia.txt");
  EXPECT_NE(seen.find("Du måste läsa en text först."_cp437), std::string::npos) << seen;
  EXPECT_FALSE(fs::exists(dir_ / "files/kopia.txt"));
  board::Reading().currentText = open_;
  seen = Save("kopia.txt");
  EXPECT_NE(seen.find("Text 1 sparad till fil kopia.txt"), std::string::npos) << seen;
  EXPECT_TRUE(ReadWholeFile(dir_ / "files/kopia.txt").starts_with("Text 1"));
  ClearSeen();
  // An empty argument now resolves to the current text, and the command gets as far as finding no
  // printer.
  board::Program().argBuffer.clear();
  SaveTextCommand(kCopyToPrinter);
  EXPECT_NE(Seen().find("Det finns ingen skrivare installerad."), std::string::npos) << Seen();
}

// "Utskrift" hands the copy to the print command the operator set, on its
// standard input, without a shell; a command that fails is said.
TEST_F(TextCopyTest, ThePrintCommandGetsTheCopyOnItsInput) {
  const fs::path printed = dir_ / "printed.txt";
  // A reference to the session's own setting, so each assignment below changes what the command
  // sees, and the clear after the loop takes the printer away again.
  std::string& printer = SessionFileAreas().printer;
  struct Case {
    std::string command;
    const char* said;
  };
  const Case cases[] = {
      {"tee " + printed.string(), "Text 1 sparad till fil tee"},
      {"false", "Kunde inte öppna filen."},
      {"no-such-printer-program", "Kunde inte öppna filen."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    printer = c.command;
    ClearSeen();
    board::Program().argBuffer = "1";
    SaveTextCommand(kCopyToPrinter);
    EXPECT_NE(Seen().find(platform::Cp437FromUtf8(c.said)), std::string::npos) << Seen();
  }
  printer.clear();
  const std::string copy = ReadWholeFile(printed);
  EXPECT_TRUE(copy.starts_with("Text 1")) << copy;
  // The page-ending byte comes after the "\n" of the author line.
  EXPECT_EQ(copy.back(), '\x0B');
  ClearSeen();
  board::Program().argBuffer = "1";
  SaveTextCommand(kCopyToPrinter);
  EXPECT_NE(Seen().find("Det finns ingen skrivare installerad."), std::string::npos) << Seen();
}

TEST_F(TextCopyTest, NamesOutsideTheSaveDirectoryAreRefused) {
  // The link points at a file that does not exist, so a write that followed it would show up as a
  // new "outside.txt".
  fs::create_symlink(dir_ / "outside.txt", dir_ / "files/link.txt");
  std::ofstream(dir_ / "victim.txt") << "keep";
  // The names climb out directly, start at the root, carry a drive letter, go through the link,
  // and climb out by way of a subdirectory.
  for (const char* name : {"../victim.txt", "/etc/passwd", "C:victim.txt", "link.txt", "sub/../../victim.txt"}) {
    SCOPED_TRACE(name);
    const std::string seen = Save(std::string("1, ") + name);
    EXPECT_NE(seen.find("Kunde inte "_cp437), std::string::npos) << seen;
  }
  EXPECT_FALSE(fs::exists(dir_ / "outside.txt"));
  EXPECT_EQ(ReadWholeFile(dir_ / "victim.txt"), "keep");
}

// The steps build on one another: each starts from the "a.txt" the one before it left behind.
TEST_F(TextCopyTest, AnExistingFileIsReplacedOrAppendedToAsAnswered) {
  std::ofstream(dir_ / "files/a.txt") << "old\n";
  Save("1, a.txt", "l");
  const std::string appended = ReadWholeFile(dir_ / "files/a.txt");
  // The first "\n" is the old file's, the second is the one appending puts before the copy.
  EXPECT_TRUE(appended.starts_with("old\n\nText 1")) << appended;
  Save("1, a.txt", "j");
  EXPECT_TRUE(ReadWholeFile(dir_ / "files/a.txt").starts_with("Text 1"));
  // RETURN asks for another name.
  Save("1, a.txt", "\rb.txt\r");
  // The first RETURN takes the default answer, and the rest is the new name; "b.txt" does not
  // exist, so no second question comes.
  EXPECT_TRUE(fs::exists(dir_ / "files/b.txt"));
}

TEST_F(TextCopyTest, ATextTheCallerMayNotReadLeavesTheTargetAlone) {
  std::ofstream(dir_ / "files/a.txt") << "old\n";
  // No keys are given although the file exists: the refusal has to come before the question about
  // it, or the keys would run out.
  const std::string seen = Save("2, a.txt");
  EXPECT_NE(seen.find("Du har inte rätt att läsa texten."_cp437), std::string::npos) << seen;
  EXPECT_EQ(ReadWholeFile(dir_ / "files/a.txt"), "old\n");
}

TEST_F(TextCopyTest, LongLinesAreReflowedAndControlLinesMarked) {
  // The 76 letters, the blank and "bb" fill the 79 columns, so the third "b" forces the wrap and
  // the whole word moves down.
  const std::string words = std::string(76, 'a') + " bbbb cccc";
  EXPECT_EQ(ReflowForCopy(words + "\r"), std::string(76, 'a') + " \nbbbb cccc\n");
  EXPECT_EQ(ReflowForCopy("\x01MSGID: 1\rtext\r"), "@MSGID: 1\ntext\n");
}

}  // namespace
}  // namespace kvix::writing
