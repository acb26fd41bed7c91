// "Lista möten" (all, local or echo conferences) and "Lista nyheter" (unread
// texts per member conference). What holds in it is stated in
// conference_lists.h.
#include "kvix/reading/conference_lists.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/conference_store.h"
#include "common/user_store.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/board/board_store.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/board/session_tables.h"
#include "kvix/board/board_data.h"
#include "kvix/text/count_text.h"
#include "kvix/board/current_user.h"
#include "kvix/text/display_name.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/session_view.h"
#include "kvix/text/std_message.h"
#include "kvix/text/text_case.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

inline constexpr int kUnknownConference = 0;
inline constexpr int kNoUnreadTexts = 12;
inline constexpr std::uint8_t kSeesOthersNews = 9;

bool Aborted() { return terminal::ProcessOutput().State().outputAborted; }
std::uint16_t Me() { return board::CurrentUser().number; }

// Opens the conference files for the whole listing.
class BatchFiles {
 public:
  BatchFiles() { board::BoardConferences().OpenConfFiles(); }
  ~BatchFiles() { board::BoardConferences().CloseConfFiles(); }
  BatchFiles(const BatchFiles&) = delete;
  BatchFiles& operator=(const BatchFiles&) = delete;
};

std::string RightsStatus(std::uint8_t rights) {
  if (rights & common::kRightCreator) return "SKAP";
  if (rights & common::kRightAdminister) return "MAD ";
  std::string s = "----";
  if (rights & common::kRightRead) s.replace(0, 2, "ml");
  if (rights & common::kRightWrite) s[2] = 's';
  if (rights & common::kRightComment) s[3] = 'k';
  return s;
}

bool Selected(ConfSelection selection, std::uint8_t kind) {
  const std::uint8_t type = kind & static_cast<std::uint8_t>(~board::kKind7Bit);
  if (selection == ConfSelection::kLocal) return type <= common::kConfAnonymous;
  if (selection == ConfSelection::kEcho) return type >= common::kConfEcho;
  return true;
}

struct ListTotals {
  std::uint32_t texts = 0;
  std::uint32_t conferences = 0;
};

void ShowConfLine(std::uint16_t c, ListTotals& totals) {
  const board::SessionTables& t = board::Tables();
  if (totals.conferences == 0) {
    terminal::OutLine("Texter  Stat    Möte"_cp437);
    terminal::OutRepeat(20, '-');
    terminal::OutNewline();
  }
  ++totals.conferences;
  const std::uint8_t rights = t.rights[c];
  terminal::SetColour(terminal::kSlotColumn1);
  if (rights & common::kRightRead) {
    terminal::OutPrintf("%6u  ", static_cast<unsigned>(t.counts.nMsgs[c]));
    totals.texts += static_cast<std::uint32_t>(t.counts.nMsgs[c]);
  } else {
    terminal::OutPrintf("%6s  ", "-");
  }
  terminal::SetColour(14);
  terminal::OutStr(RightsStatus(rights));
  terminal::SetColour(15);
  const bool member = board::CurrentUser().user.memberList &&
                      common::FindMember(board::CurrentUser().user, c);
  terminal::OutPrintf("  %c ", member ? ' ' : '*');
  terminal::SetColour(16);
  const std::string name = text::ConfNameOf(Me(), c, 0, false);
  terminal::OutPrintf("%-36s", name.c_str());
  const std::uint8_t type = t.kind[c] & static_cast<std::uint8_t>(~board::kKind7Bit);
  terminal::OutHiPrintf(16, terminal::kSlotHighlight, " (~%s~)", ConfTypeName(type));
  if (board::CurrentView().showConfNumbers) terminal::OutPrintf(" #%hd", static_cast<short>(c));
  terminal::SetColour(terminal::kSlotNormal);
  terminal::OutNewline();
}

std::vector<std::uint16_t> ArgumentConferences(bool& named) {
  std::vector<std::uint16_t> set;
  const std::string& arg = board::Program().argBuffer;
  named = !arg.empty();
  parser::getObj(arg, parser::kObjConference, parser::kLookupEach, [&set](int object) {
    if (object > 0) set.push_back(static_cast<std::uint16_t>(object));
  });
  return set;
}

std::int32_t UnreadFor(std::uint16_t user, const common::User& other, std::uint16_t c) {
  if (user == Me()) {
    ComputeCounts(c);
    return board::Tables().counts.IsKnown(c) ? board::Tables().Unread(c) : 0;
  }
  common::ConferenceRecord record;
  if (board::BoardConferences().LoadConf(c, record, common::kConfTextList) != 0 || !record.TextList) return 0;
  std::int32_t unread = 0;
  for (std::uint16_t index : *record.TextList) unread += other.readBits->IsRead(index) ? 0 : 1;
  board::BoardConferences().ucSaveConf(c, record, true);
  return unread;
}

}  // namespace

void ListConfs(ConfSelection selection) {
  BatchFiles batch;
  bool named = false;
  std::vector<std::uint16_t> set = ArgumentConferences(named);
  if (!common::HasUserFlag(board::CurrentUser().user.record, common::UserFlag::kNumberOrder)) {
    std::stable_sort(set.begin(), set.end(), [](std::uint16_t a, std::uint16_t b) {
      return text::StrICmp(board::Board().names.Name(a), board::Board().names.Name(b)) < 0;
    });
  }
  ListTotals totals;
  for (std::uint16_t c : set) {
    if (Aborted()) break;
    ComputeCounts(c);
    if (!board::Tables().counts.IsKnown(c) || !Selected(selection, board::Tables().kind[c])) continue;
    ShowConfLine(c, totals);
  }
  if (totals.conferences > 0) {
    if (!Aborted()) {
      terminal::OutPrintf("Totalt %s i ", text::CountText(totals.texts, text::kTextWords, true).c_str());
      terminal::OutPrintf("%s.\n", text::CountText(totals.conferences, text::kConferenceWords, false).c_str());
    }
    return;
  }
  if (named) {
    text::StdMessage(kUnknownConference, true);
    return;
  }
  terminal::OutStr("Det finns inga ");
  terminal::OutLine(selection == ConfSelection::kLocal ? "lokala möten."_cp437 : "echomöten."_cp437);
}

void ListNews(std::uint16_t user) {
  // Another user's unread counts tell who writes to him: operators only.
  if (user != Me() && board::CurrentUser().user.record.Level < kSeesOthersNews) {
    terminal::OutErrPrintf("%s", "Du har inte rätt att se andras nyheter.\n"_cp437);
    return;
  }
  BatchFiles batch;
  terminal::OutStr("Letar efter olästa texter..."_cp437);
  common::User other;
  const bool self = user == Me();
  if (!self) other = common::LoadUser(user, {true, true, false}, board::Board().system.record.GitCapacity);
  const common::User& subject = self ? board::CurrentUser().user : other;
  const std::vector<std::uint16_t> list = subject.memberList.value_or(std::vector<std::uint16_t>{});
  std::uint32_t total = 0;
  std::uint32_t conferences = 0;
  for (std::uint16_t c : list) {
    if (Aborted()) break;
    if (!board::Board().names.IsInUse(c)) continue;
    const std::int32_t unread = UnreadFor(user, other, c);
    if (unread <= 0) continue;
    if (conferences == 0) {
      terminal::OutStr("\n\nOlästa  Möte\n"_cp437);
      terminal::OutRepeat(12, '-');
      terminal::OutNewline();
    }
    ++conferences;
    total += static_cast<std::uint32_t>(unread);
    terminal::OutHiPrintf(terminal::kSlotNormal, terminal::kSlotHighlight, "%6u  ~%s\n",
                          static_cast<unsigned>(unread), text::ConfNameOf(Me(), c, 0, false).c_str());
  }
  if (conferences == 0) {
    terminal::OutNewline();
    text::StdMessage(kNoUnreadTexts, false);
    return;
  }
  terminal::OutPrintf("Totalt %u text%s", static_cast<unsigned>(total), total == 1 ? "" : "er");
  terminal::OutPrintf(" i %s.\n", text::CountText(conferences, text::kConferenceWords, false).c_str());
}

void ListConfsCommand(std::uint16_t arg) { ListConfs(static_cast<ConfSelection>(arg)); }

void ListNewsCommand(std::uint16_t) {
  int user = -1;
  if (!parser::getArg("U", {&user})) return;
  ListNews(user < 0 ? Me() : static_cast<std::uint16_t>(user));
}

}  // namespace kvix::reading
