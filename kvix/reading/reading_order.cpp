// A text shown as part of the user's reading, and what that showing changes in
// the session's reading state. What holds in it is stated in reading_order.h.
#include "kvix/reading/reading_order.h"

#include <algorithm>
#include <vector>

#include "common/text_store.h"
#include "common/user.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/reading/text_access.h"
#include "kvix/terminal/process_output.h"

namespace kvix::reading {

void PushUnreadComments(const std::vector<std::uint16_t>& comments) {
  auto& stack = board::Reading().commentStack;
  // Marks where this text's comments begin. With 9 waiting and comments 4, 5, 6, the stack grows
  // to 9, 4, 5, 6 and is turned to 9, 6, 5, 4: 4 is read next and 9 stays at the bottom.
  const std::size_t first = stack.size();
  for (std::uint16_t comment : comments) {
    if (TextGone(comment) || TextIsRead(comment) || !MayReadText(comment)) continue;
    if (stack.size() >= board::kCommentStackSize) {
      terminal::OutPrintf("rsPtr = %d  %d\n", static_cast<int>(board::kCommentStackSize),
                          static_cast<int>(board::kCommentStackSize));
      // The loop goes on, so each further readable unread comment that does not fit gives its own
      // note.
      continue;
    }
    stack.push_back(comment);
  }
  std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
}

bool ShowText(std::uint16_t index, const DisplayRequest& request, bool markRead) {
  const DisplayedText shown = DisplayText(index, request);
  if (shown.result != DisplayResult::kShown) return false;
  if (markRead) {
    PushUnreadComments(shown.comments);
    // Fetched again for the receivers, which MarkRead needs to bring the unread counts of those
    // conferences down.
    if (const std::optional<FetchedText> text = FetchText(index)) {
      common::MarkRead(board::CurrentUser().user, index, text->receivers, /*countIt=*/true,
                       board::Tables().counts);
    }
  }
  if (request.bodyOnly) return true;
  board::ReadingState& r = board::Reading();
  // Showing the same text twice must not make it its own previous text.
  if (r.currentText != index) {
    r.previousText = r.currentText;
    r.currentText = index;
  }
  r.commentedText = shown.header.Parent == common::kNoParent ? board::kNoText : shown.header.Parent;
  return true;
}

}  // namespace kvix::reading
