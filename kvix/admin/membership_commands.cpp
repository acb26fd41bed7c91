// kvix/admin/membership_commands.cpp: joining every conference one may read
// with a question each, leaving through the membership list with a question
// each, and moving a conference within the list. A walk asks, never refuses:
// what the user may not do is passed over in silence.
#include "kvix/admin/membership_commands.h"

#include <array>
#include <string>
#include <vector>

#include "common/conference_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/dialogues.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/reading/membership.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "platform/console/cp437_literal.h"

namespace kvix::admin {

using namespace platform::cp437_literals;

namespace {

// The three commands share one pattern: the argument buffer decides between a walk ("*") and a
// single conference, and the real joining and leaving is left to the reading room's functions. The
// walks filter first and ask afterwards, so a question appears only for a conference that passed
// the tests before it. Reordering is the exception, since it edits the current user's member list
// directly and sets the dirty flags itself. Positions in that list may shift in all three, which
// is why UpdateMembershipCursor comes last.
enum Choice { kLocal = 0, kEcho = 1, kAll = 2 };

common::User& MyUser() { return board::CurrentUser().user; }
bool Aborted() { return terminal::ProcessOutput().State().outputAborted; }
bool IsMember(std::uint16_t c) { return MyUser().memberList && common::FindMember(MyUser(), c).has_value(); }

// The current conference is answered from the session's loaded record, without a read from the
// store. A record that fails to load counts as local, so the walk treats it as a local conference
// instead of stopping.
std::uint8_t TypeOf(std::uint16_t c) {
  if (c == board::Tables().currentConf) return board::Tables().current.ConfType;
  common::ConferenceRecord record;
  if (board::BoardConferences().LoadConf(c, record, common::kConfRecord) != 0) return common::kConfLocal;
  return record.ConfType;
}

void JoinAll() {
  const std::array<const char*, 3> items{"Lokala möten"_cp437, "Echomöten"_cp437, "Alla möten"_cp437};
  const int choice = parser::ChooseItem(items, kAll, "Bli medlem i ");
  terminal::OutNewline();
  const board::CurrentUserState& me = board::CurrentUser();
  int offered = 0;
  for (std::uint16_t c = common::kFirstConference; c <= board::Board().system.record.TopConf && !Aborted(); ++c) {
    // Bounds the walk by the range of conference numbers, even if TopConf lies beyond it.
    if (c > common::kLastConference) break;
    if (!board::Board().names.IsInUse(c) || IsMember(c)) continue;
    const std::uint8_t type = TypeOf(c);
    const bool echo = type >= common::kConfEcho;
    // A type at or above kConfEcho counts as echo. Choosing local skips those, choosing echo skips
    // the rest, and kAll fails both comparisons, so everything passes.
    if (echo ? choice == kLocal : choice == kEcho) continue;
    reading::ComputeCounts(c);
    const std::uint8_t rights = board::BoardConferences().GetRights(me.number, me.user.record.Level, c, false);
    if (!(rights & common::kRightRead)) continue;
    // Counted before the question: a user who answers no throughout has still been offered
    // something and does not get the "already a member" message.
    ++offered;
    std::string question = "Vill du bli medlem i "_cp437;
    question += text::ConfNameOf(me.number, c, 0, true);
    question += " (~";
    question += reading::ConfTypeName(type);
    question += "~)? ";
    if (parser::YesNo(question, 1, 1) == 0) continue;
    reading::JoinConf(c, false);
  }
  if (offered == 0) terminal::OutLine("Du är redan medlem i alla möten."_cp437);
}

void LeaveAll() {
  // Entry 0 is the mailbox, so a list of one entry holds no conference to leave.
  if (!MyUser().memberList || MyUser().memberList->size() <= 1) {
    terminal::OutLine("Du är inte medlem i några möten."_cp437);
    return;
  }
  const std::vector<std::uint16_t> list = *MyUser().memberList;  // removals below do not disturb the walk
  for (std::size_t i = 1; i < list.size() && !Aborted(); ++i) {
    const std::uint16_t c = list[i];
    if (c == board::CurrentUser().number) continue;
    std::string question = "Vill du utträda ur "_cp437;
    question += board::Board().names.Name(c);
    question += "? ";
    if (parser::YesNo(question, 1, 1) == 0) continue;
    // The walk runs over the copy, so membership is tested again in the live list before the
    // removal. An obligatory conference is kept without a message even after a yes.
    if (!IsMember(c) || reading::IsObligatory(c)) continue;
    reading::RemoveMembership(c);
  }
}

}  // namespace

void JoinConfCommand(std::uint16_t) {
  if (board::Board().system.record.TopConf < common::kFirstConference) {
    terminal::OutErrPrintf("%s", "Det finns inga möten.\n"_cp437);
    return;
  }
  if (board::Program().argBuffer == "*") {
    JoinAll();
  } else {
    int chosen = -1;
    if (!parser::getArg("a", {&chosen}) || chosen < 0) return;
    reading::JoinConf(static_cast<std::uint16_t>(chosen), true);
  }
  reading::UpdateMembershipCursor();
}

void LeaveConfCommand(std::uint16_t) {
  if (board::Program().argBuffer == "*") {
    LeaveAll();
  } else {
    // Starts at -1 so that a number never filled in is caught by the same test as a failed lookup.
    int chosen = -1;
    if (!parser::getArg("a", {&chosen}) || chosen < 0) return;
    reading::LeaveConf(static_cast<std::uint16_t>(chosen));
  }
  reading::UpdateMembershipCursor();
}

void ReorderConfCommand(std::uint16_t last) {
  int chosen = -1;
  int position = -1;
  if (last == 0) {
    if (!parser::getArg("cpI", {&chosen, "position", &position})) return;
  } else if (!parser::getArg("c", {&chosen})) {
    return;
  }
  if (chosen < 0) return;
  const auto c = static_cast<std::uint16_t>(chosen);
  common::User& u = MyUser();
  const std::optional<std::size_t> at = u.memberList ? common::FindMember(u, c) : std::nullopt;
  if (!at) {
    terminal::OutPrintf("Du är inte medlem i %s\n"_cp437,
                        text::ConfNameOf(board::CurrentUser().number, c, 0, true).c_str());
    return;
  }
  std::vector<std::uint16_t>& list = *u.memberList;
  // Turns the wish into an index. With five entries, position 0 or none gives 1, position 9 is cut
  // to 4, and "last" starts at 5 and is cut to 4 as well.
  std::size_t target = last != 0 ? list.size() : static_cast<std::size_t>(position <= 0 ? 1 : position);
  if (target >= list.size()) target = list.size() - 1;
  if (target == 0) target = 1;  // entry 0 stays the mailbox
  if (target != *at) {
    // Erasing comes first, so the target is the index in the finished list. In [box, A, B, C],
    // moving A to 3 leaves [box, B, C] and inserts at its end, giving [box, B, C, A].
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*at));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(target), c);
    u.UserDirty |= common::kUserChanged | common::kMembersChanged;
  }
  terminal::OutPrintf("Möte %s omprioriterat.\n"_cp437,
                      text::ConfNameOf(board::CurrentUser().number, c, 0, false).c_str());
  reading::UpdateMembershipCursor();
}

}  // namespace kvix::admin
