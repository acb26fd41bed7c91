// Joining and leaving one conference, as moving between conferences and the
// session's access check need them. What holds in it is stated in
// membership.h.
#include "kvix/reading/membership.h"

#include "common/conference_store.h"
#include "kvix/board/board_store.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/board/session_tables.h"
#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/text/display_name.h"
#include "kvix/text/std_message.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

inline constexpr int kCannotLeaveMailbox = 5;

std::string NumberedName(std::uint16_t conference) {
  return text::ConfNameOf(board::CurrentUser().number, conference, 0, true);
}

// Changes the user's member bit, in memory for the current conference,
// otherwise read, changed and saved.
void SetMemberBit(std::uint16_t conference, bool member) {
  const std::uint16_t user = board::CurrentUser().number;
  board::SessionTables& t = board::Tables();
  // The current conference is already held in memory. Changing a separately loaded copy would
  // leave this one with the old bit, so the change is made here and only flagged as unsaved.
  if (conference == t.currentConf) {
    common::SetMemberBit(t.current, user, member);
    t.current.ConfDirty |= common::kConfRecordChanged;
    return;
  }
  common::ConferenceRecord record;
  if (board::BoardConferences().LoadConf(conference, record, common::kConfRecord) != 0) return;
  common::SetMemberBit(record, user, member);
  record.ConfDirty |= common::kConfRecordChanged;
  board::BoardConferences().ucSaveConf(conference, record, true);
}

}  // namespace

// Looks through the first kAutoConfsReadAtLogin entries only. An entry whose conference is no
// longer in use does not count, so a number left in the table cannot hold a member back.
bool IsObligatory(std::uint16_t conference) {
  const auto& autoConfs = board::Board().system.record.AutoConfs;
  for (std::size_t i = 0; i < common::kAutoConfsReadAtLogin; ++i) {
    if (autoConfs[i] == conference && board::Board().names.IsInUse(conference)) return true;
  }
  return false;
}

void UpdateMembershipCursor() {
  const common::User& u = board::CurrentUser().user;
  const std::uint16_t current = board::Tables().currentConf;
  // A user without a membership list gets -1, as does one whose list lacks the conference. Place 0
  // is a real place, which is why the optional is tested and not the number.
  const auto position = u.memberList ? common::FindMember(u, current) : std::nullopt;
  board::Tables().membershipCursor = position ? static_cast<int>(*position) : -1;
}

void JoinConf(std::uint16_t conference, bool announce) {
  common::User& u = board::CurrentUser().user;
  ComputeCounts(conference);
  const std::uint8_t rights = board::BoardConferences().GetRights(board::CurrentUser().number, u.record.Level,
                                                            conference, false);
  // A refusal returns before the bit, the list or the cursor is touched.
  if (!(rights & common::kRightRead)) {
    terminal::OutErrPrintf("Du har inte rätt att bli medlem i %s\n"_cp437, NumberedName(conference).c_str());
    return;
  }
  // Set before the list is searched, so a user who is already in the list but lacks the bit gets
  // it back, even though the answer is "redan medlem".
  SetMemberBit(conference, true);
  if (!common::FindMember(u, conference)) {
    common::AddMember(u, conference);
    if (announce) terminal::OutPrintf("Du är nu medlem i %s\n"_cp437, NumberedName(conference).c_str());
  } else {
    terminal::OutErrPrintf("Du är redan medlem i %s\n"_cp437, NumberedName(conference).c_str());
  }
  UpdateMembershipCursor();
}

void LeaveConf(std::uint16_t conference) {
  common::User& u = board::CurrentUser().user;
  // A user's mailbox has the user's own number as its conference number. It is tested first, so
  // the mailbox gets its own answer whatever the list says.
  if (conference == board::CurrentUser().number) {
    text::StdMessage(kCannotLeaveMailbox, true);
    return;
  }
  if (!common::FindMember(u, conference)) {
    terminal::OutPrintf("Du är inte medlem i %s\n"_cp437, NumberedName(conference).c_str());
    return;
  }
  // Asked after the membership test: someone outside an obligatory conference hears that he is not
  // a member, not that he may not leave.
  if (IsObligatory(conference)) {
    terminal::OutErrPrintf("%s", "Du kan inte utträda ur ett obligatoriskt möte.\n"_cp437);
    return;
  }
  RemoveMembership(conference);
  terminal::OutPrintf("Du har nu utträtt ur %s\n"_cp437, NumberedName(conference).c_str());
}

void RemoveMembership(std::uint16_t conference) {
  common::RemoveMember(board::CurrentUser().user, conference);
  SetMemberBit(conference, false);
  // Comes last because taking an entry out can change the current conference's place, and leaving
  // the current conference itself must give -1.
  UpdateMembershipCursor();
}

}  // namespace kvix::reading
