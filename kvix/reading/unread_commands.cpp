// The two commands that decide what stays unread: "endast" keeps only the
// newest n texts of the current conference unread, "oläst" keeps a text unread
// for the next session. What holds in it is stated in unread_commands.h.
#include "kvix/reading/unread_commands.h"

#include <optional>
#include <string>

#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/ask_reply.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/number_reading.h"
#include "kvix/text/text_trim.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

// The count typed after the command or asked for; nullopt after an empty
// reply or a negative number (said).
std::optional<std::size_t> HowMany() {
  std::string typed(text::TrimmedView(board::Program().argBuffer));
  if (typed.empty()) typed = parser::AskReply("Hur många texter: "_cp437, 6, "cpr");
  if (typed.empty()) return std::nullopt;
  const std::optional<std::int16_t> n = text::ReadShort(typed);
  if (!n) return std::nullopt;
  if (*n < 0) {
    terminal::OutErrPrintf("Ogiltigt värde %hd.\n"_cp437, *n);
    return std::nullopt;
  }
  return static_cast<std::size_t>(*n);
}

}  // namespace

void OnlyNewestCommand(std::uint16_t) {
  const std::optional<std::size_t> n = HowMany();
  if (!n) return;
  board::ReadingState& r = board::Reading();
  r.selected.Clear();
  r.searched.Clear();
  r.marked.Clear();
  board::SessionTables& t = board::Tables();
  if (t.currentConf == 0 || !t.current.TextList) return;
  auto& bits = board::CurrentUser().user.readBits;
  if (!bits) return;
  const auto& list = *t.current.TextList;
  if (t.counts.IsKnown(t.currentConf) && t.Unread(t.currentConf) > 0) {
    for (std::size_t at = std::min(r.readingPosition, list.size()); at < list.size(); ++at) bits->SetRead(list[at]);
  }
  const std::size_t keep = std::min(*n, list.size());
  for (std::size_t at = list.size() - keep; at < list.size(); ++at) bits->ClearRead(list[at]);
  board::CurrentUser().user.UserDirty |= common::kUserChanged;
  board::ForgetCounts();
  r.readingPosition = list.size() - keep;
  t.counts.nMsgs[t.currentConf] = static_cast<std::int32_t>(list.size());
  t.counts.nRead[t.currentConf] = static_cast<std::int32_t>(r.readingPosition);
  WhereAmI();
}

void KeepUnreadCommand(std::uint16_t) {
  int index = -1;
  if (!parser::getArg("L", {&index}) || index < 0) return;
  auto& keep = board::Reading().keepUnread;
  if (keep.size() >= board::kKeepUnreadSize) {
    terminal::OutErrPrintf("%s", "Du kan inte oläsa fler texter denna session.\n"_cp437);
    return;
  }
  keep.push_back(static_cast<std::uint16_t>(index));
  terminal::OutLine("Texten oläst."_cp437);
}

}  // namespace kvix::reading
