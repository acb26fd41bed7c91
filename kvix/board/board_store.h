// kvix/board/board_store.h: the board's conference and text store, bound
// to the session: the store finds the current conference, the rights cache
// and the unread counts here, and tells the session about every change.
//
// Both are the board's own (kvix/board/board_data.h); these accessors bind
// them to the session before handing them out.
#pragma once

#include "common/conference_store.h"
#include "common/store_session.h"
#include "common/text_store.h"

namespace kvix::board {

common::ConferenceStore& BoardConferences();
// The text store with its files open.
common::TextStore& BoardTexts();
// The session side of the store (the current user, conference and counts).
common::StoreSession& BoardStoreSession();

}  // namespace kvix::board
