// kvix/reading/user_status.cpp: the status of a user.
#include "kvix/reading/user_status.h"

#include <string>
#include <vector>

#include "common/user.h"
#include "common/user_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/board/session_start.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/count_text.h"
#include "kvix/text/date_text.h"
#include "kvix/text/display_name.h"
#include "kvix/text/duration_text.h"
#include "platform/console/cp437_literal.h"
#include "platform/time/clock.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;
using terminal::kSlotHighlight;
using terminal::kSlotNormal;

constexpr std::uint8_t kSeesProtected = 9;

bool Aborted() { return terminal::ProcessOutput().State().outputAborted; }

bool IsProtectedFromViewer(std::uint16_t user, const common::UserRecord& r) {
  const board::CurrentUserState& me = board::CurrentUser();
  return common::HasUserFlag(r, common::UserFlag::kProtected) && user != me.number &&
         me.user.record.Level < kSeesProtected;
}

void ShowPersonalLines(const common::UserRecord& r) {
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Adress : ~%s~\n         ~%s~\n         ~%s~\nTelefon: ~%s~\n",
                        r.Address1.c_str(), r.Address2.c_str(), r.Address3.c_str(), r.Phone.c_str());
  if (r.Birthday[0] == 0) return;
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "\nFödelsedatum: ~%02d%02d%02d~\n"_cp437, r.Birthday[0],
                        r.Birthday[1], r.Birthday[2]);
}

// A text number the GIT no longer finds counts as none.
bool Exists(std::uint32_t global) {
  const board::BoardData& b = board::Board();
  return global != 0 && b.system.git.GitFind(global, b.system.record.TextCount).has_value();
}

// The running session counts for the user himself; it reaches the record at logout.
std::uint32_t LoggedInSeconds(std::uint16_t user, const common::UserRecord& r) {
  const std::uint32_t start = board::SessionStartTime();
  const std::uint32_t now = platform::NowSeconds();
  if (user != board::CurrentUser().number || start == 0 || now <= start) return r.TimeOn;
  return r.TimeOn + (now - start);
}

void ShowCounts(std::uint16_t user, const common::UserRecord& r) {
  const std::string created = text::DateTimeText(r.Created, false);
  const std::string last = r.LastOn == 0 ? "Aldrig" : text::DateTimeText(r.LastOn, false);
  terminal::OutNewline();
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Skapad: ~%s~         Senast inloggad: ~%s\n", created.c_str(),
                        last.c_str());
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "\nLivslängd: ~%u\n\n"_cp437, unsigned{r.LifeDays});
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Användarnivå: ~%-2d~               Rader på skärmen: ~%d\n"_cp437,
                        r.Level, r.ScreenLines);
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Antal inloggningar: ~%-5u~      Inloggad tid: ~%s\n\n",
                        unsigned{r.LoginCount}, text::DurationText(LoggedInSeconds(user, r), true).c_str());
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight,
                        "Antal texter; Skrivna: ~%-6lu~  Lästa: ~%lu~  Markerade: ~%u\n"_cp437,
                        static_cast<unsigned long>(r.TextsWritten), static_cast<unsigned long>(r.TextsRead),
                        unsigned{r.MarkedCount});
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Antal möten ; Skapade: ~%u~\n\n"_cp437,
                        unsigned{r.ConfsCreated});
  if (Exists(r.Presentation))
    terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Presentation i text ~%lu~\n",
                          static_cast<unsigned long>(r.Presentation));
  else
    terminal::OutLine("Ingen presentation.");
  if (Exists(r.Note))
    terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Lapp i text ~%lu~\n", static_cast<unsigned long>(r.Note));
  else
    terminal::OutLine("Ingen lapp.");
}

void ShowMemberships(std::uint16_t user, const common::User& u) {
  if (!u.memberList || u.memberList->size() <= 1) return;
  const board::BoardData& b = board::Board();
  terminal::OutPrintf("\n%s är med i följande möten:\n\n"_cp437, b.names.Name(user).c_str());
  std::uint32_t shown = 0;
  for (std::size_t i = 1; i < u.memberList->size() && !Aborted(); ++i) {
    const std::uint16_t c = (*u.memberList)[i];
    if (!b.names.IsInUse(c)) continue;
    ++shown;
    terminal::OutPrintf("%3u) %s\n", static_cast<unsigned>(shown),
                        text::ConfNameOf(board::CurrentUser().number, c, 0, false).c_str());
  }
  terminal::OutPrintf("\nTotalt %s.\n", text::CountText(shown, text::kConferenceWords, false).c_str());
}

}  // namespace

void ShowUserStatus(std::uint16_t user) {
  const board::CurrentUserState& me = board::CurrentUser();
  const bool self = user == me.number;
  common::User other;
  if (!self) other = common::LoadUser(user, common::UserParts{false, true, false}, board::Board().system.record.GitCapacity);
  const common::User& u = self ? me.user : other;
  terminal::OutPrintf("Status för %s #%u\n\n"_cp437, board::Board().names.Name(user).c_str(), unsigned{user});
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Namn   : ~%s~\n", u.record.RealName.c_str());
  if (IsProtectedFromViewer(user, u.record))
    terminal::OutStr("\nAnvändaren har begärt skyddad status."_cp437);
  else
    ShowPersonalLines(u.record);
  if (Aborted()) return;
  ShowCounts(user, u.record);
  ShowMemberships(user, u);
}

}  // namespace kvix::reading
