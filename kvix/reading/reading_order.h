// kvix/reading/reading_order.h: a text shown as part of the user's reading,
// and what that showing changes in the session's reading state.
//
// Reading follows the comment trees depth first: a text read in earnest puts
// its unread comments on the comment stack, first comment on top, so the
// next RETURN reads the first comment and, before the second, everything
// that comments the first.
//
// Invariants after every ShowText:
//  1. A refused text (gone, unreadable, a bad header) changes no reading
//     state and no read mark; the display has said why.
//  2. With markRead, the text's read bit is set (and counted once) and every
//     comment pushed was unread, readable and not gone when pushed; a push
//     onto a full stack is dropped with a note, never written past the
//     stack: the comment stays unread and the reading position finds it.
//  3. Unless bodyOnly, current text = the text shown, previous text = the
//     current one before (when it differed), commented text = its `Parent`
//     (kNoText for none).
#pragma once

#include <cstdint>

#include "kvix/reading/text_display.h"

namespace kvix::reading {

// Shows the text and applies the reading side effects; true when shown.
bool ShowText(std::uint16_t index, const DisplayRequest& request, bool markRead);

// The comments of a text, pushed in their list order and then turned round
// so that the first is on top; the readable unread ones only.
void PushUnreadComments(const std::vector<std::uint16_t>& comments);

}  // namespace kvix::reading
