// kvix/admin/text_deletion.h: deleting a stored text, with everything that
// points at it: the receiver conferences' text lists, the `Parent` of its
// comments, its place in its parent's comment list, the GIT and the
// session's text pointers.
//
// Invariants after a full deletion:
//  1. The text is in no conference's list, its header carries the deleted
//     flag with the note, presentation and carried bits clear, and its GIT
//     entry has bit 31; the store check finds nothing to mend.
//  2. Each of its comments that is not deleted has `Parent` kNoParent (a
//     broken tree); the parent's comment list no longer holds it, also when
//     it sat in the spilled part.
//  3. No text pointer of the session (current, previous, last picked) names
//     it; the stack and queues may, and their readers pass deleted texts over.
// A partial deletion (some receivers the user may not administer) keeps the
// text with exactly those receivers.
#pragma once

#include <cstdint>
#include <vector>

#include "common/text_header.h"

namespace kvix::admin {

// `receivers` and `header` as fetched for text `index`. True when the text
// was deleted; writes whatever it changed itself.
bool DeleteText(std::vector<std::uint16_t>& receivers, common::TextHeader& header, std::uint16_t index);

}  // namespace kvix::admin
