// The user's marks on texts, kept between sessions in the marked list of the
// user record: "markera", "avmarkera", "lista markerade" and "återse
// markerade", which feeds the marked queue that "nästa markerade" reads. What
// holds in it is stated in marks.h.
#include "kvix/reading/marks.h"

#include <optional>
#include <string>

#include "common/user.h"
#include "common/user_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/reading_state.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/reading/text_access.h"
#include "kvix/reading/text_list_line.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/count_text.h"
#include "kvix/text/display_name.h"
#include "kvix/text/text_trim.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

common::User& TheUser() { return board::CurrentUser().user; }

// Index 0 is a valid text, so -1 is the start value that tells a missing argument from it. A
// failed parse and a missing text both give nullopt, and the callers then end without a message of
// their own.
std::optional<std::uint16_t> TextArgument() {
  int index = -1;
  if (!parser::getArg("L", {&index}) || index < 0) return std::nullopt;
  return static_cast<std::uint16_t>(index);
}

// The commands and the marked list work with store indices, while the user sees global numbers.
// Every number in a message has to pass through here.
unsigned long GlobalNumber(std::uint16_t index) { return board::BoardTexts().l2Global(index); }

bool Aborted() { return terminal::ProcessOutput().State().outputAborted; }

// Lists the marks of `owner` (the session's user or one loaded for this),
// dropping marks of deleted texts; returns how many the viewer may not read.
std::uint32_t ListMarks(common::User& owner) {
  std::uint32_t leftOut = 0;
  // The list must be present, which ListMarkedCommand checks before the call. It is taken by
  // reference, because RemoveMarked shortens this same list while the loop runs.
  auto& list = *owner.markedList;
  // The step is not in the loop head because a removal closes the gap. With marks 7, 8 and 9 and
  // text 8 deleted, `at` stays 1 and finds 9 there next.
  for (std::size_t at = 0; at < list.size() && !Aborted();) {
    const std::uint16_t index = list[at];
    if (TextGone(index) || GlobalNumber(index) == 0) {
      terminal::OutPrintf("%s", "Texten raderad, tar bort den ur markeringslistan.\n");
      common::RemoveMarked(owner, index);
      continue;  // the next mark has moved into this place
    }
    // The step comes before the fetch and the rights test, since their `continue` would otherwise
    // meet the same mark for ever.
    ++at;
    const std::optional<FetchedText> text = FetchText(index);
    if (!text || !MayReadText(*text)) {
      // An unreadable text keeps its mark, as the owner may have rights that the viewer lacks.
      // After an abort only the marks reached so far are counted.
      ++leftOut;
      continue;
    }
    PrintListLine(text->header);
  }
  return leftOut;
}

}  // namespace

void MarkCommand(std::uint16_t) {
  const std::optional<std::uint16_t> index = TextArgument();
  if (!index || !TheUser().markedList) return;
  if (!MayReadText(*index)) {
    terminal::OutErrPrintf("%s", "Du har inte rätt att markera texten.\n"_cp437);
    return;
  }
  // The limit is tested before the duplicate, so with a full list even a text that is already
  // marked gets the message about the limit.
  if (TheUser().markedList->size() >= kMaxMarks) {
    terminal::OutErrPrintf("Du kan bara markera max %hd texter.\n", static_cast<short>(kMaxMarks));
    return;
  }
  if (common::FindMarked(TheUser(), *index)) {
    terminal::OutErrPrintf("Text %ld är redan markerad.\n"_cp437, static_cast<long>(GlobalNumber(*index)));
    return;
  }
  common::AddMarked(TheUser(), *index);
  terminal::OutPrintf("Text %lu markerad.\r\n", GlobalNumber(*index));
}

void UnmarkCommand(std::uint16_t) {
  const std::optional<std::uint16_t> index = TextArgument();
  if (!index || !TheUser().markedList) return;
  // No right to read is asked for, so a mark can still be removed after the text has become closed
  // to the user. RemoveMarked itself tells whether there was a mark.
  if (!common::RemoveMarked(TheUser(), *index)) {
    terminal::OutErrPrintf("Text %ld är inte markerad.\n"_cp437, static_cast<long>(GlobalNumber(*index)));
    return;
  }
  terminal::OutPrintf("Text %lu avmarkerad.\r\n", GlobalNumber(*index));
}

void ListMarkedCommand(std::uint16_t) {
  int user = -1;
  if (!parser::getArg("U", {&user})) return;
  const std::uint16_t me = board::CurrentUser().number;
  const std::uint16_t number = user < 0 ? me : static_cast<std::uint16_t>(user);
  std::optional<common::User> loaded;
  // The user's own marks are taken from the session, where MarkCommand changes them; a copy loaded
  // from file could lack the latest. For another user only the marked list is loaded, as nothing
  // else is needed.
  if (number != me) {
    loaded = common::LoadUser(number, common::UserParts{.bitmap = false, .members = false, .marked = true},
                              board::Board().system.record.GitCapacity);
  }
  common::User& owner = loaded ? *loaded : TheUser();
  const std::string name = text::NameOf(number, 0, false, "");
  if (!owner.markedList || owner.markedList->empty()) {
    terminal::OutPrintf("%s har inga markerade texter.\n", name.c_str());
  } else {
    terminal::OutPrintf("Markerade texter för %s\n\n"_cp437, name.c_str());
    const std::uint32_t leftOut = ListMarks(owner);
    if (leftOut > 0) {
      terminal::OutPrintf("\nUtelämnade %s som du inte har rätt att läsa.\n"_cp437,
                          text::CountText(leftOut, text::kMarkedWords, true).c_str());
    }
  }
  // This runs for an empty list and after an abort as well, so a loaded record is always released.
  // It also stores the removals ListMarks made in another user's list.
  if (loaded) common::SaveUser(number, *loaded, /*release=*/true);
}

void ReviewMarkedCommand(std::uint16_t) {
  board::TextQueue& queue = board::Reading().marked;
  const bool noArgument = text::TrimmedView(board::Program().argBuffer).empty();
  // Given again without an argument while texts are still waiting, the command works as a stop.
  // With an argument it goes on and adds the marks to what is already in the queue.
  if (!queue.Empty() && noArgument) {
    terminal::OutPrintf("%s", "Avbryter.\n");
    queue.Clear();
    return;
  }
  if (!TheUser().markedList || TheUser().markedList->empty()) {
    terminal::OutPrintf("%s", "Du har inga markerade texter.\n");
    return;
  }
  std::uint32_t added = 0;
  // The marks are queued without a look at whether their texts still exist. CleanReading later
  // drops deleted ones from the head of the queue, so the number reported here can be higher than
  // the number of texts shown.
  for (std::uint16_t index : *TheUser().markedList) {
    if (Aborted()) break;
    queue.Add(index);
    ++added;
  }
  terminal::OutPrintf("Du har %s.\n", text::CountText(added, text::kMarkedWords, true).c_str());
}

}  // namespace kvix::reading
