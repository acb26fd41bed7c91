// What the board takes back from an external editor's "MSGTMP": line ends,
// soft returns, control bytes, the input table, and a text too long.
#include "kvix/writing/external_editor.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "common/user_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/reading/session_store_test_support.h"
#include "kvix/terminal/process_output.h"
#include "kvix/writing/compose_text.h"
#include "platform/console/cp437_literal.h"

namespace kvix::writing {
namespace {

using namespace platform::cp437_literals;

terminal::CharTable Identity() {
  terminal::CharTable t{};
  std::iota(t.begin(), t.end(), 0);
  return t;
}

TEST(ExternalEditorResultTest, LineEndsAndControlBytesBecomeTheBody) {
  struct Case {
    std::string file;
    std::string body;
  };
  for (const auto& [file, body] : {
           Case{"ett\r\ntva\r\n\r\n", "ett\rtva"},  // trailing line ends are the editor's, not the text's
           Case{"ett\ntva\n", "ett\rtva"},          // LF alone, as a Linux editor saves
           Case{"ett\r\ntva\ntre\r", "ett\rtva\rtre"},  // mixed: CR LF is one line end
           Case{"ett\rtva\r", "ett\rtva"},           // CR alone
           Case{"ett\n\ntva", "ett\r\rtva"},         // an empty line between LF lines stays
           Case{"ett\r\n\r\ntva", "ett\r\rtva"},   // and between CR LF lines
           Case{"ett\x8D\ntva", "ett\rtva"},         // soft return and LF are one line end
           Case{"ett\x8Dtva\r", "ett\rtva"},        // a soft return ends the line and is not kept
           Case{"a\x07" "b\tc\r", "abc"},           // other control bytes are dropped
           Case{"\r\n\r\n", ""},
       }) {
    SCOPED_TRACE(file);
    const EditorResult r = BodyFromEditor(file, Identity());
    EXPECT_EQ(r.body, body);
    EXPECT_FALSE(r.cut);
  }
}

TEST(ExternalEditorResultTest, ATooLongResultIsCutBelowTheTextsRoom) {
  const EditorResult r = BodyFromEditor(std::string(kBodyRoom + 100, 'x'), Identity());
  EXPECT_TRUE(r.cut);
  EXPECT_EQ(r.body.size(), kBodyRoom - 1);
}

TEST(ExternalEditorResultTest, BytesGoThroughTheInputTable) {
  terminal::CharTable t = Identity();
  t[0xE4] = static_cast<std::uint8_t>("ä"_cp437[0]);  // the Latin-1 byte of the letter
  t[0xFF] = 0;                                        // not accepted: dropped
  EXPECT_EQ(BodyFromEditor("h\xE4j\xFF\r", t).body, std::string("häj"_cp437));
}

// The editor of a UTF-8 user writes UTF-8: letters and box drawing come back
// as their CP437 characters, what CP437 lacks as "?".
TEST(ExternalEditorResultTest, AUtf8UsersFileIsDecoded) {
  EXPECT_EQ(BodyFromEditor("häj ─┐ €\r", Identity(), true).body, std::string("häj ─┐ ?"_cp437));
  EXPECT_EQ(BodyFromEditor("häj\nrad två\n", Identity(), true).body, std::string("häj\rrad två"_cp437));
}

// Too little session time left for an editor program: it is not started,
// and nothing is stored.
class ExternalEditorTimeTest : public reading::testing::SessionStoreTest {};

TEST_F(ExternalEditorTimeTest, TwentySecondsLeftStartNoEditor) {
  MakeConference(513, "Allmänt"_cp437, common::kRightsOpen, 1);
  LogIn(kUser);
  common::UserRecord& me = board::CurrentUser().user.record;
  me.UserFlags |= reading::testing::FlagBit(common::UserFlag::kFullScreenEditor);
  me.UserFlags &= ~reading::testing::FlagBit(common::UserFlag::kLineEditor);
  terminal::ProcessOutput().SetTerminal({1, 24, terminal::kCharsetIbm, 0, 0});  // ANSI
  board::Program().linePort = 1;
  board::Program().sessionEnd = keys_.now + 20;
  keys_.Type("Test\r");
  Composition c;
  c.header.Author = kUser;
  c.receivers = {513};
  ComposeText(c);
  board::Program().linePort = 0;
  board::Program().sessionEnd = 0;
  terminal::ProcessOutput().SetTerminal({});
  EXPECT_NE(Seen().find("Systemtiden snart slut."), std::string::npos) << Seen();
  EXPECT_EQ(board::Board().system.record.TextCount, 0);
}

}  // namespace
}  // namespace kvix::writing
