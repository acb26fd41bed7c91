// kvix/reading/conference_people.cpp: the rights list and the member list.
#include "kvix/reading/conference_people.h"

#include <string>

#include "common/conference_record.h"
#include "common/conference_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/reading/rights_status.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "kvix/text/std_message.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

constexpr int kUnknownConference = 0;

bool Aborted() { return terminal::ProcessOutput().State().outputAborted; }

// A star marks a person who has rights without being a member. A number at or above
// kMemberBitUsers has no member bit to look up, so the range test must come first, and such a
// person gets the star too.
char MemberMark(const common::ConferenceRecord& c, std::uint16_t user) {
  return user < common::kMemberBitUsers && common::HasMemberBit(c, user) ? ' ' : '*';
}

// The conference argument, or the current conference.
int ConferenceArgument() {
  int c = -1;
  if (!parser::getArg("C", {&c})) return -1;
  // A value still negative after parsing means that no conference was given, and the current one
  // is used. That can be 0 before the first move of a session, which is why the next test is
  // needed even without an argument.
  if (c < 0) c = board::Tables().currentConf;
  if (c <= 0) text::StdMessage(kUnknownConference, true);
  return c;
}

}  // namespace

void ListRights(std::uint16_t conference) {
  board::SessionTables& t = board::Tables();
  common::ConferenceRecord loaded;
  // The current conference is read from the session tables. Another one is loaded into the local
  // record with its rights list, and must then be handed back through ucSaveConf at the end.
  const bool current = conference == t.currentConf;
  if (!current && board::BoardConferences().LoadConf(conference, loaded, common::kConfRightsList) != 0) return;
  const common::ConferenceRecord& c = current ? t.current : loaded;
  const std::uint16_t me = board::CurrentUser().number;
  terminal::OutPrintf("Rättigheter i %s:\n\n"_cp437, text::ConfNameOf(me, conference, 0, false).c_str());
  // The creator's row is printed from the Creator field with fixed letters, whether or not the
  // rights list is present or names him.
  terminal::OutHiPrintf(terminal::kSlotHighlight, terminal::kSlotNormal, "SKAP~ %c%s\n", MemberMark(c, c.Creator),
                        text::NameOf(c.Creator, 0, false, "").c_str());
  if (c.RightsList) {
    for (const common::RightsEntry& e : *c.RightsList) {
      // An abort leaves only the loop. Returning here would skip the ucSaveConf that a loaded
      // record needs.
      if (Aborted()) break;
      terminal::SetColour(terminal::kSlotHighlight);
      terminal::OutStr(RightsStatus(e.rights));
      terminal::SetColour(terminal::kSlotNormal);
      terminal::OutPrintf(" %c%s\n", MemberMark(c, e.user), text::NameOf(e.user, 0, false, "").c_str());
    }
  }
  // The last row holds for everyone without an entry of his own. The two spaces before the word
  // fill the places of the blank and the member mark above, so the names line up.
  terminal::SetColour(terminal::kSlotHighlight);
  terminal::OutStr(RightsStatus(c.DefaultRights));
  terminal::SetColour(terminal::kSlotNormal);
  terminal::OutStr("  Övriga\n"_cp437);
  if (!current) board::BoardConferences().ucSaveConf(conference, loaded, true);
}

void ListMembers(std::uint16_t conference) {
  board::SessionTables& t = board::Tables();
  common::ConferenceRecord loaded;
  const bool current = conference == t.currentConf;
  if (!current && board::BoardConferences().LoadConf(conference, loaded, common::kConfRecord) != 0) return;
  const common::ConferenceRecord& c = current ? t.current : loaded;
  const board::BoardData& b = board::Board();
  terminal::OutPrintf("Följande personer är med i %s:\n\n"_cp437,
                      text::ConfNameOf(board::CurrentUser().number, conference, 0, false).c_str());
  // User numbers start at 1 and TopUser is itself included. The second bound keeps HasMemberBit
  // within the numbers that have a bit.
  for (std::uint16_t u = 1; u <= b.system.record.TopUser && u < common::kMemberBitUsers && !Aborted(); ++u) {
    // A set bit is not enough, since the number may no longer be in use in the name table.
    if (!common::HasMemberBit(c, u) || !b.names.IsInUse(u)) continue;
    terminal::OutPrintf("  %s\n", b.names.Name(u).c_str());
  }
}

void ListRightsCommand(std::uint16_t) {
  const int c = ConferenceArgument();
  // Both -1 and 0 must be stopped before the cast, which would turn -1 into conference 65535.
  if (c > 0) ListRights(static_cast<std::uint16_t>(c));
}

void ListMembersCommand(std::uint16_t) {
  const int c = ConferenceArgument();
  if (c > 0) ListMembers(static_cast<std::uint16_t>(c));
}

}  // namespace kvix::reading
