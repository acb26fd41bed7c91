// Moving between conferences and the unread counts behind every move. What
// holds in it is stated in conference_navigation.h.
#include "kvix/reading/conference_navigation.h"

#include <string>

#include "common/conference_store.h"
#include "common/rights_list.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/dialogues.h"
#include "kvix/parser/line_editor.h"
#include "kvix/board/board_store.h"
#include "kvix/reading/membership.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/board/board_data.h"
#include "kvix/text/count_text.h"
#include "kvix/board/current_user.h"
#include "kvix/text/display_name.h"
#include "kvix/text/screen_display.h"
#include "kvix/board/session_view.h"
#include "kvix/text/std_message.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

inline constexpr int kAlreadyThere = 7;

common::User& TheUser() { return board::CurrentUser().user; }
std::uint16_t UserNumber() { return board::CurrentUser().number; }

std::uint8_t RightsFromRecord(const common::ConferenceRecord& record) {
  const std::uint16_t user = UserNumber();
  if (record.Creator == user) return common::kCreatorRights;
  if (record.RightsList) {
    if (const auto entry = common::FindRights(*record.RightsList, user)) return *entry;
  }
  return TheUser().record.Level >= record.MinLevel ? record.DefaultRights : 0;
}

std::int32_t CountRead(const common::ConferenceRecord& record) {
  const auto& bits = TheUser().readBits;
  if (!bits || !record.TextList) return 0;
  std::int32_t n = 0;
  for (std::uint16_t index : *record.TextList) n += bits->IsRead(index) ? 1 : 0;
  return n;
}

bool IsDeleted(std::uint16_t conference) { return !board::Board().names.IsInUse(conference); }

void DropDeletedMembership(std::uint16_t conference) {
  if (!TheUser().memberList || !common::FindMember(TheUser(), conference)) return;
  terminal::OutPrintf("\nRaderat möte <%hd> tas bort ur medlemslistan...\n"_cp437,
                      static_cast<short>(conference));
  common::RemoveMember(TheUser(), conference);
  UpdateMembershipCursor();
}

void FillCounts(std::uint16_t c, common::ConferenceRecord& record) {
  board::SessionTables& t = board::Tables();
  t.counts.nMsgs[c] = record.ConfTexts;
  t.counts.nRead[c] = CountRead(record);
  t.kind[c] = static_cast<std::uint8_t>(record.ConfType +
                                        ((record.ConfFlags & common::kConfNo7BitConversion) ? 0 : board::kKind7Bit));
  if (t.rights[c] == board::kRightsUnknown) t.rights[c] = RightsFromRecord(record);
}

std::uint8_t CurrentRights(std::uint16_t c) {
  return board::BoardConferences().GetRights(UserNumber(), TheUser().record.Level, c, false);
}

std::uint8_t RightsOf(std::uint16_t c) {
  board::SessionTables& t = board::Tables();
  if (t.rights[c] == board::kRightsUnknown) t.rights[c] = CurrentRights(c);
  return t.rights[c];
}

}  // namespace

const char* ConfTypeName(std::uint8_t type) {
  static constexpr const char* kNames[4] = {"Lokalt", "Anonymt", "ECHO", "Int. ECHO"};
  return type < 4 ? kNames[type] : "?";
}

void ComputeCounts(std::uint16_t c) {
  board::SessionTables& t = board::Tables();
  if (c >= board::kNumbers) return;
  if (t.counts.IsKnown(c)) {
    if (t.rights[c] == board::kRightsUnknown) t.rights[c] = CurrentRights(c);
    return;
  }
  if (IsDeleted(c)) {
    DropDeletedMembership(c);
    return;
  }
  if (c == t.currentConf) {
    FillCounts(c, t.current);
    return;
  }
  common::ConferenceRecord record;
  if (board::BoardConferences().LoadConf(c, record, common::kConfTextList | common::kConfRightsList) != 0) return;
  FillCounts(c, record);
  board::BoardConferences().ucSaveConf(c, record, true);
}

void WhereAmI() {
  const board::SessionTables& t = board::Tables();
  const std::uint16_t c = t.currentConf;
  terminal::OutPrintf("Du befinner dig i %s", text::ConfNameOf(UserNumber(), c, 0, false).c_str());
  if (c != 0 && t.current.ConfType != common::kConfLocal) {
    terminal::OutHiPrintf(terminal::kSlotNormal, terminal::kSlotHighlight, " (~%s~)",
                          ConfTypeName(t.current.ConfType));
  }
  if (board::CurrentView().showConfNumbers) terminal::OutPrintf(" #%hd", static_cast<short>(c));
  const std::int32_t texts = t.counts.IsKnown(c) ? t.counts.nMsgs[c] : 0;
  const std::int32_t read = t.counts.IsKnown(c) ? t.counts.nRead[c] : 0;
  terminal::OutPrintf("\nDet finns %s i mötet"_cp437,
                      text::CountText(static_cast<std::uint32_t>(texts), text::kTextWords, true).c_str());
  if (texts == 0) {
    terminal::OutStr(".");
  } else if (read < texts) {
    terminal::OutPrintf(" varav %s.\n",
                        text::CountText(static_cast<std::uint32_t>(texts - read), text::kUnreadWords, true)
                            .c_str());
  } else {
    terminal::OutStr(". Du har inga olästa."_cp437);
  }
}

void GoToConf(std::uint16_t c, bool quiet) {
  board::SessionTables& t = board::Tables();
  while (true) {
    if (c == t.currentConf) {
      text::StdMessage(kAlreadyThere, true);
      return;
    }
    const std::uint16_t previous = t.currentConf;
    common::ConferenceRecord previousRecord = t.current;
    common::ConferenceRecord next;
    const unsigned parts = common::kConfTextList | common::kConfRightsList | common::kConfKeep;
    if (board::BoardConferences().LoadConf(c, next, parts) != 0) return;
    t.current = std::move(next);
    t.currentConf = c;
    ComputeCounts(c);
    const std::uint8_t rights = CurrentRights(c);
    if (!(rights & common::kRightRead)) {
      t.currentConf = 0;
      terminal::OutPrintf("Du har inte rätt att gå till %s.\n"_cp437,
                          text::ConfNameOf(UserNumber(), c, 0, false).c_str());
      if (TheUser().memberList && common::FindMember(TheUser(), c)) LeaveConf(c);
      board::BoardConferences().ucSaveConf(c, t.current, true);
      if (previous != 0) {
        t.current = std::move(previousRecord);
        t.currentConf = previous;
        return;
      }
      if (c == UserNumber()) return;  // not even the mailbox: stay nowhere
      c = UserNumber();
      continue;
    }
    board::ResetReading(false);
    if (previous != 0) board::BoardConferences().ucSaveConf(previous, previousRecord, true);
    board::Reading().readingPosition = 0;
    text::ShowSessionScreen(parser::Format("CONF%hd", static_cast<short>(c)), false);
    WhereAmI();
    if (common::HasMemberBit(t.current, UserNumber())) {
      UpdateMembershipCursor();
      return;
    }
    if (!quiet) {
      terminal::OutNewline();
      if (common::HasUserFlag(TheUser().record, common::UserFlag::kExpert)) {
        terminal::OutStr("OBS! Du är inte medlem i mötet, använd kommandot (Bli) medlem.\n"_cp437);
        return;
      }
      if (!parser::YesNo("Du är inte medlem, vill du bli det"_cp437, 1, 1)) return;
    }
    JoinConf(c, false);
    return;
  }
}

std::uint16_t NextUnreadConf() {
  board::SessionTables& t = board::Tables();
  const auto& list = TheUser().memberList;
  if (!list) return 0;
  bool restarted = true;
  while (restarted) {
    restarted = false;
    const std::size_t n = list->size();
    for (std::size_t tries = 0; tries < n; ++tries) {
      const auto position = static_cast<std::size_t>(t.membershipCursor + 1 + static_cast<int>(tries)) % n;
      const std::uint16_t c = (*list)[position];
      ComputeCounts(c);
      if (list->size() != n) {
        restarted = true;
        break;
      }
      // A member without the read right (an obligatory conference is
      // joined whatever its rights) would be sent there and turned back on
      // every RETURN, never reaching the time.
      if (t.counts.IsKnown(c) && t.Unread(c) > 0 && (RightsOf(c) & common::kRightRead)) return c;
    }
  }
  return 0;
}

void NextConf(bool fallback) {
  const std::uint16_t c = NextUnreadConf();
  if (c != 0 && c == board::Tables().currentConf) {
    WhereAmI();
  } else if (c != 0) {
    GoToConf(c, true);
  } else if (!fallback) {
    terminal::OutLine("Det finns inga möten med olästa texter i."_cp437);
  } else {
    GoToConf(UserNumber(), true);
  }
}

void GoToConfCommand(std::uint16_t) {
  int conference = -1;
  if (!parser::getArg("a", {&conference})) return;
  GoToConf(static_cast<std::uint16_t>(conference), false);
}

void NextConfCommand(std::uint16_t) { NextConf(false); }

void WhereAmICommand(std::uint16_t) { WhereAmI(); }

}  // namespace kvix::reading
