// kvix/writing/presentation_editing.cpp: the presentation and the note differ
// only in their row of the table below; one pair of routines writes and
// removes either.
#include "kvix/writing/presentation_editing.h"

#include <string>
#include <vector>

#include "common/system_record.h"
#include "common/text_header.h"
#include "common/text_store.h"
#include "kvix/admin/text_deletion.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/parser/dialogues.h"
#include "kvix/terminal/output.h"
#include "kvix/terminal/process_output.h"
#include "kvix/writing/compose_text.h"
#include "kvix/writing/composition.h"
#include "kvix/writing/receiver_steps.h"
#include "platform/console/cp437_literal.h"

namespace kvix::writing {

using namespace platform::cp437_literals;

namespace {

namespace term = kvix::terminal;

// Pointers to members rather than values, so one routine can read and also overwrite the chosen
// field in the live system or user record. The conference field gets written too, when its setting
// is cleared.
struct OwnTextKind {
  std::uint16_t common::SystemRecord::*conference;
  std::uint32_t common::UserRecord::*number;
  std::uint8_t mark;
  const char* noConference;
  const char* replaced;
  const char* noneToRemove;
  const char* question;
  const char* removed;
};

const OwnTextKind kPresentation{&common::SystemRecord::PresentationConf,
                                &common::UserRecord::Presentation,
                                common::kTextPresentation,
                                "Det finns inget möte för presentationer.\n"_cp437,
                                "\nRaderar din gamla presentation.",
                                "Du har ingen presentation.\n",
                                "Vill du radera din presentation?",
                                "\nPresentation raderad."};

const OwnTextKind kNote{&common::SystemRecord::NoteConf,
                        &common::UserRecord::Note,
                        common::kTextNote,
                        "Det finns inget möte för lappar.\n"_cp437,
                        "\nRaderar din gamla lapp.",
                        "Du har ingen lapp.\n",
                        "Vill du radera din lapp?",
                        "\nLapp raderad."};

// The range test comes first and short-circuits, so IsInUse is only asked about numbers within the
// conference range.
bool Usable(std::uint16_t conference) {
  return conference >= common::kFirstConference && conference <= common::kLastConference &&
         board::Board().names.IsInUse(conference);
}

// Checks the conference, lets the user write the text, and only then touches the user record, so
// each early return leaves the stored number as it was.
void ChangeOwnText(const OwnTextKind& kind) {
  common::SystemRecord& system = board::Board().system.record;
  const std::uint16_t conference = system.*kind.conference;
  if (!Usable(conference)) {
    term::OutErrPrintf("%s", kind.noConference);
    // This clears the setting in the shared system record, not just for this user. With NoteConf
    // at 514 and that conference gone, the message is shown and NoteConf becomes 0.
    system.*kind.conference = 0;
    return;
  }
  board::CurrentUserState& me = board::CurrentUser();
  Composition c;
  c.header.Parent = common::kNoParent;
  c.header.Author = me.number;
  // Set before ComposeText so that the header it works on already carries the mark.
  c.header.TextFlags2 = kind.mark;
  c.receivers.push_back(conference);
  CheckReceivers(c);
  // An empty receiver list only brings a warning; the user still gets to write the text.
  if (c.receivers.empty()) {
    term::SetColour(term::kSlotWarning);
    term::OutPrintf("VARNING! Texten har inga mottagare.\n");
    term::SetColour(term::kSlotNormal);
  }
  ComposeText(c);
  // The store gives a saved text its number; thrown away or without subject
  // it has none, and the old one stays.
  if (c.ed.thrownAway || c.header.Subject.empty() || c.header.Gn == 0) return;
  // A reference into the user record, so the assignment below changes the record itself.
  std::uint32_t& field = me.user.record.*kind.number;
  if (field != 0) {
    term::OutLine(kind.replaced);
    // Must run before the field is overwritten. With 40 stored and 57 just saved, 40 is deleted
    // and 57 then recorded; in the opposite order the new text would be the one deleted.
    DeleteOwnText(field);
  }
  field = c.header.Gn;
  me.user.UserDirty |= common::kUserChanged;
}

void DeleteOwnTextCommand(const OwnTextKind& kind) {
  board::CurrentUserState& me = board::CurrentUser();
  std::uint32_t& field = me.user.record.*kind.number;
  if (field == 0) {
    term::OutErrPrintf("%s", kind.noneToRemove);
    return;
  }
  // A 0 answer means no, and leaves before the text or the record has changed.
  if (parser::YesNo(kind.question, 0, 1) == 0) return;
  DeleteOwnText(field);
  term::OutLine(kind.removed);
  // Cleared only after the deletion, which needs the number. Zero is the value both routines take
  // as having no such text.
  field = 0;
  me.user.UserDirty |= common::kUserChanged;
}

}  // namespace

bool DeleteOwnText(std::uint32_t global) {
  const board::BoardData& b = board::Board();
  // The user record holds global numbers while the store is addressed by index, so the number is
  // translated first. In a fresh store numbering starts at 1, so text 1 sits at index 0.
  const std::optional<std::size_t> index = b.system.git.GitFind(global, b.system.record.TextCount);
  // A number can still be found after its text was deleted, hence the separate test of the deleted
  // mark.
  if (!index || b.system.git.GitNumber(*index).deleted) return false;
  const auto at = static_cast<std::uint16_t>(*index);
  common::TextHeader header;
  std::vector<std::uint16_t> receivers;
  // Both parts are requested because DeleteText takes the receivers as well as the header.
  if (!board::BoardTexts().mGetHeader(at, header, common::kTextHeader | common::kTextReceivers, &receivers))
    return false;
  return admin::DeleteText(receivers, header, at);
}

// The argument is ignored in all four commands; the table row alone decides which text is meant.
void ChangePresentationCommand(std::uint16_t) { ChangeOwnText(kPresentation); }
void DeletePresentationCommand(std::uint16_t) { DeleteOwnTextCommand(kPresentation); }
void ChangeNoteCommand(std::uint16_t) { ChangeOwnText(kNote); }
void DeleteNoteCommand(std::uint16_t) { DeleteOwnTextCommand(kNote); }

}  // namespace kvix::writing
