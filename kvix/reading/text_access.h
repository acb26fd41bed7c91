// kvix/reading/text_access.h: the questions every reading command asks of a
// text index before it acts on it: is the text still there, has the user
// read it, may the user read it.
//
// Indices come from the comment stack, the queues, comment lists, marks and
// `Parent` links, all of which may be stale (a text deleted or moved since)
// or damaged (a link past the store's end). Invariant: a text that is gone
// (outside 0 .. TextCount - 1, or deleted in the GIT) is never fetched from
// the store through these helpers, so a stale index prints nothing and reads
// nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "common/text_header.h"

namespace kvix::reading {

// Outside the store or deleted in the GIT.
bool TextGone(std::int32_t index);
// The user's read bit (false for an index the bitmap does not cover).
bool TextIsRead(std::uint32_t index);

// A text's header with its receivers, fetched for a check.
struct FetchedText {
  common::TextHeader header;
  std::vector<std::uint16_t> receivers;
};
// nullopt for a text that is gone.
std::optional<FetchedText> FetchText(std::uint16_t index);

// The current user may read the text (`MayRead`); false for a gone text.
bool MayReadText(std::uint16_t index);
bool MayReadText(const FetchedText& text);

}  // namespace kvix::reading
