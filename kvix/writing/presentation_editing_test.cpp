// The note commands in the board's own process on a store built with the
// store routines: a note conference setting that names a deleted conference
// is reported and cleared, and "Nej" to the removal question keeps the note.
#include "kvix/writing/presentation_editing.h"

#include <gtest/gtest.h>

#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/reading/session_store_test_support.h"
#include "platform/console/cp437_literal.h"

namespace kvix::writing {
namespace {

using namespace platform::cp437_literals;

class PresentationEditingTest : public reading::testing::SessionStoreTest {};

TEST_F(PresentationEditingTest, ANoteConferenceThatIsGoneIsReportedAndCleared) {
  MakeConference(514, "(Lappar)", common::kRightsOpen, 1);
  board::Board().system.record.NoteConf = 514;
  LogIn(kUser);
  ChangeNoteCommand(0);
  EXPECT_NE(Seen().find("Det finns inget möte för lappar."_cp437), std::string::npos) << Seen();
  EXPECT_EQ(board::Board().system.record.NoteConf, 0);
}

TEST_F(PresentationEditingTest, NoToTheQuestionKeepsTheNote) {
  MakeConference(514, "Lappar", common::kRightsOpen, 1);
  const std::uint16_t index = Write({514});
  LogIn(kUser);
  board::CurrentUser().user.record.Note = index + 1;  // a fresh store numbers from 1
  keys_.Type("n");
  DeleteNoteCommand(0);
  EXPECT_NE(Seen().find("Vill du radera din lapp?"), std::string::npos) << Seen();
  EXPECT_EQ(Seen().find("Lapp raderad."), std::string::npos) << Seen();
  EXPECT_EQ(board::CurrentUser().user.record.Note, index + 1u);
}

}  // namespace
}  // namespace kvix::writing
