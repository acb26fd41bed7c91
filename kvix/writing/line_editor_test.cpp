// The line editor and the save behind it, on a store built with the store
// routines and the caller's keys scripted: word wrap at 75 characters, the
// editing keys, every kind of "!" command, quoting, the origin-line guard,
// and what the store holds afterwards.
#include "kvix/writing/line_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/user_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/key_wait.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/reading/session_store_test_support.h"
#include "kvix/writing/compose_text.h"
#include "platform/console/cp437_literal.h"

namespace kvix::writing {
namespace {

namespace fs = std::filesystem;
using namespace platform::cp437_literals;

constexpr std::uint16_t kConf = 513;
const std::string kEsc = "\x1b";
const std::string kLeft = "\x13";       // Ctrl-S
const std::string kEnd = "\x11" "D";    // Ctrl-Q D
const std::string kUp = "\x05";         // Ctrl-E
const std::string kBackspace = "\x08";
const std::string kCtrlZ = "\x1a";
const std::string kLastLine = "\x11" "C";  // Ctrl-Q C

class LineEditorTest : public reading::testing::SessionStoreTest {
 protected:
  void SetUp() override {
    SessionStoreTest::SetUp();
    MakeConference(kConf, "Allmänt"_cp437, common::kRightsOpen, 1);
    LogIn(kUser);
    // Keys that run out drop the line; a script that does so is wrong.
    parser::ProcessKeyWait().Hooks().endProgram = [](int) {
      std::fputs("the scripted keys ran out\n", stderr);
      std::_Exit(99);
    };
    board::CurrentUser().user.record.Level = 5;
    Join(kConf);
  }

  // Writes a text to the conference with `typed` after the subject; the
  // body stored, or nullopt when nothing was saved.
  std::optional<std::string> Compose(const std::string& typed, std::uint16_t parent = common::kNoParent) {
    const std::uint16_t before = board::Board().system.record.TextCount;
    Composition c;
    c.header.Author = kUser;
    c.header.Parent = parent;
    c.receivers = {kConf};
    keys_.Type("Test\r" + typed);
    ComposeText(c);
    EXPECT_TRUE(keys_.keys.empty()) << "keys left: " << std::string(keys_.keys.begin(), keys_.keys.end());
    if (board::Board().system.record.TextCount == before) return std::nullopt;
    return Body(before);
  }

  std::string Body(std::uint16_t index) {
    common::TextHeader h;
    EXPECT_TRUE(board::Board().texts.mGetHeader(index, h, common::kTextHeader));
    std::string body;
    board::Board().texts.ReadBody(h, [&](std::span<const std::byte> piece) {
      body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    });
    return body;
  }
};

TEST_F(LineEditorTest, TypedLinesBecomeTheBody) {
  const std::string w70(70, 'a');
  struct Case {
    const char* what;
    std::string typed;
    std::string body;
  };
  const Case cases[] = {
      {"plain lines", "ett\rtva\r!spara\r", "ett\rtva\r"},
      {"a word typed past column 75 wraps softly", w70 + " abcdx\r!spara\r", w70 + " abcdx\r"},
      {"a blank as 76th character stays on the line", std::string(75, 'b') + " c\r!spara\r",
       std::string(75, 'b') + " c\r"},
      {"RETURN between two blanks carries the second word only", "ett  tva" + kLeft + kLeft + kLeft + kLeft +
                                                                    kLeft + "\r" + kEnd + "\r!spara\r",
       "ett\rtva\r"},
      {"backspace on an empty line goes back to the line above", "ab\r" + kBackspace + "c\r!spara\r", "abc\r"},
      {"cursor-up revisits a line, and a \"!\" there is text", "ett\rtva\r" + kUp + kEnd + "!" + kLastLine + "!spara\r",
       "ett\rtva!\r"},
      {"Ctrl-Z saves", "ett\r" + kCtrlZ, "ett\r"},
      {"an empty first line ends nothing: writing goes on below it", "\rett\r!spara\r", "ett\r"},
      {"an empty line between two is kept", "ett\r\rtva\r!spara\r", "ett\r\rtva\r"},
      {"!radera 2-3 on five lines", "1\r2\r3\r4\r!radera 2-3\r!spara\r", "1\r4\r"},
      {"!infoga 1 inserts a line and RETURN goes back to the end", "a\rb\rc\r!infoga 1\rx\rd\r!spara\r",
       "x\ra\rb\rc\rd\r"},
      {"!ändra 2 edits line 2", "a\rb\rc\r" + std::string("!ändra 2\r"_cp437) + "X\r!spara\r", "a\rbX\rc\r"},
      {"an unknown command stays out of the text", "a\r!xyzzy\r!spara\r", "a\r"},
      {"!börja om empties the text", "a\rb\rc\r" + std::string("!börja\r"_cp437) + "jd\r!spara\r", "d\r"},
      {"!dumpa takes raw lines until Ctrl-Z", "a\r!dumpa\rrad 1\rrad\t2\r" + kCtrlZ + "!spara\r",
       "a\rrad 1\rrad     2\r"},
      {"a line passing for an origin line is defused", " * Origin: fake (1:2/3)\r!spara\r",
       " # Origin: fake (1:2/3)\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Compose(c.typed), std::optional<std::string>(c.body)) << Seen();
    ClearSeen();
  }
}

// What the writer saved is read for him, so RETURN never offers it back,
// and it counts among the texts he wrote.
TEST_F(LineEditorTest, TheWriterHasReadWhatHeWroteAndItCountsAsWritten) {
  board::BoardTexts();  // the store reports to the session, as in a call
  reading::ComputeCounts(kConf);
  const std::uint32_t written = board::CurrentUser().user.record.TextsWritten;
  ASSERT_TRUE(Compose("ett\r!spara\r"));
  const std::uint16_t index = static_cast<std::uint16_t>(board::Board().system.record.TextCount - 1);
  EXPECT_TRUE(board::CurrentUser().user.readBits->IsRead(index));
  EXPECT_EQ(board::CurrentUser().user.record.TextsWritten, written + 1);
  EXPECT_EQ(board::Tables().Unread(kConf), 0);
}

TEST_F(LineEditorTest, ThrowingAwayOrAnEmptySubjectSavesNothing) {
  struct Case {
    const char* what;
    std::string typed;
  };
  const Case cases[] = {
      {"!bort, answered yes", "a\r!bort\rj"},
      {"ESC ESC, answered yes", "a" + kEsc + kEsc + "j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Compose(c.typed), std::nullopt);
  }
  keys_.Type("\r");  // an empty subject
  Composition empty;
  empty.header.Author = kUser;
  empty.receivers = {kConf};
  ComposeText(empty);
  EXPECT_EQ(board::Board().system.record.TextCount, 0);
}

TEST_F(LineEditorTest, TheOperatorMayWriteAnOriginLineAndTheEditorsMessagesAreShown) {
  board::CurrentUser().user.record.Level = 10;
  EXPECT_EQ(Compose(" * Origin: real (1:2/3)\r!spara\r"), " * Origin: real (1:2/3)\r");
  ClearSeen();
  EXPECT_EQ(Compose("1\r2\r3\r4\r!radera 2-3\r!xyzzy\r!?\r!spara\r"), "1\r4\r");
  const std::string seen = Seen();
  EXPECT_NE(seen.find("!Plocka (fil)"), std::string::npos) << "the operator's commands are listed: " << seen;
  EXPECT_NE(seen.find("Rad 2-3 raderad."), std::string::npos) << seen;
  EXPECT_NE(seen.find("Felaktigt kommando."), std::string::npos) << seen;
  EXPECT_NE(seen.find("Text 2 sparad."), std::string::npos) << seen;
}

TEST_F(LineEditorTest, TheSevenHundredFiftyFirstLineCannotBeOpened) {
  std::string typed;
  for (int i = 0; i < 749; ++i) typed += "x\r";
  typed += "y\r";  // line 750: RETURN rings the bell and the line stays
  typed += kCtrlZ;
  const std::optional<std::string> body = Compose(typed);
  ASSERT_TRUE(body);
  EXPECT_EQ(std::count(body->begin(), body->end(), '\r'), 750);
  EXPECT_TRUE(body->ends_with("x\ry\r")) << body->substr(body->size() - 10);
}

// A store that fills up while the text is written: the writer is told, the
// text stays in the editor, and nothing is reported as saved.
TEST_F(LineEditorTest, ATextTheFullStoreRefusesStaysInTheEditor) {
  while (board::Board().system.record.TextCount < kCapacity) Write({kConf});
  EXPECT_EQ(Compose("ett\r!spara\r!läsa\r!bort\rj"_cp437), std::nullopt);
  const std::string seen = Seen();
  EXPECT_NE(seen.find("Det finns inte plats för fler texter i systemet."_cp437), std::string::npos) << seen;
  EXPECT_EQ(seen.find("sparad."), std::string::npos) << seen;
  EXPECT_NE(seen.find("  1;ett"), std::string::npos) << "the text was listed after the refusal: " << seen;
}

TEST_F(LineEditorTest, DirListsThePickDirectory) {
  board::CurrentUser().user.record.Level = 10;
  fs::create_directories(dir_ / "files/sub");
  std::ofstream(dir_ / "files/notes.txt") << "12345";
  fs::create_symlink("/etc/passwd", dir_ / "files/link");
  EXPECT_EQ(Compose("!dir\r!bort\rj"), std::nullopt);
  const std::string seen = Seen();
  EXPECT_NE(seen.find("notes.txt            5"), std::string::npos) << seen;
  EXPECT_NE(seen.find("sub           <DIR>"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("link"), std::string::npos) << seen;
  EXPECT_NE(seen.find("2 file(s) found."), std::string::npos) << seen;
}

// "!plocka" reads a file of the pick directory into the text; from the line
// a name outside it is refused.
TEST_F(LineEditorTest, PlockaReadsAFileOfThePickDirectoryOnly) {
  board::CurrentUser().user.record.Level = 10;
  board::Program().linePort = 1;
  fs::create_directories(dir_ / "files");
  std::ofstream(dir_ / "files/in.txt", std::ios::binary) << "fran fil\r\nrad tva\r\n";
  std::ofstream(dir_ / "secret.txt") << "hemligt\r\n";
  EXPECT_EQ(Compose("!plocka in.txt\r!spara\r"), "fran fil\rrad tva\r");
  EXPECT_EQ(Compose("a\r!plocka ../secret.txt\r!spara\r"), "a\r");
  EXPECT_NE(Seen().find("Kunde inte öppna ../secret.txt"_cp437), std::string::npos) << Seen();
  board::Program().linePort = 0;
}

// A picked file's lines end with LF (written here), CR LF (from DOS) or CR:
// each is one line end, and the lines stay lines.
TEST_F(LineEditorTest, PlockaKeepsTheLinesOfAnyLineEnd) {
  board::CurrentUser().user.record.Level = 10;
  board::Program().linePort = 1;
  fs::create_directories(dir_ / "files");
  for (const std::string file : {"ett\ntva\n", "ett\r\ntva\r\n", "ett\rtva\r", "ett\r\ntva\n"}) {
    SCOPED_TRACE(file);
    std::ofstream(dir_ / "files/in.txt", std::ios::binary) << file;
    EXPECT_EQ(Compose("!plocka in.txt\r!spara\r"), "ett\rtva\r");
  }
  std::ofstream(dir_ / "files/in.txt", std::ios::binary) << "ett\n\ntva";  // the empty line stays
  EXPECT_EQ(Compose("!plocka in.txt\r!spara\r"), "ett\r\rtva\r");
  board::Program().linePort = 0;
}

// "!citera" without argument quotes the commented text; the FidoNet control
// lines follow the writer's flags.
TEST_F(LineEditorTest, CitingTheCommentedTextQuotesItsBody) {
  common::TextHeader h;
  h.Author = 1;
  h.Subject = "Fido";
  std::vector<std::uint16_t> receivers{kConf};
  const std::string body = "\x01MSGID: 2:201/100 1\rHej hopp\r * Origin: nod (2:201/100)\rSEEN-BY: 201/100\r";
  ASSERT_NE(board::Board().texts.AddText(h, receivers, [&](common::BodyAppender& out) { return out.Append(body); }),
            0u);
  EXPECT_EQ(Compose("!citera\r!spara\r", 0), " > Hej hopp\r >  * Origin: nod (2:201/100)\r");
  board::CurrentUser().user.record.UserFlags |= reading::testing::FlagBit(common::UserFlag::kFidonetInfo);
  EXPECT_EQ(Compose("!citera\r!spara\r", 0),
            " > @MSGID: 2:201/100 1\r > Hej hopp\r >  * Origin: nod (2:201/100)\r");
  EXPECT_NE(Seen().find("Texten citerad."), std::string::npos);
}

}  // namespace
}  // namespace kvix::writing
