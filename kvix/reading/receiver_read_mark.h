// kvix/reading/receiver_read_mark.h: a letter's receiver learns that its
// addressee has read it: bit 14 of that receiver entry, shown to every later
// reader as " (läst)".
//
// Invariants:
//  1. Only the one entry changes; the other receivers, their order and the
//     copy bits stay as they were.
//  2. Entries 1-5 live in the header, which is written back; later entries
//     live in the receiver spill block, which is rewritten in place (the
//     count does not change, so neither does the block's room).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/text_header.h"

namespace kvix::reading {

// Sets the read bit of entry `position` (0-based) of text `index`, whose
// stored header and receiver list are `header` and `receivers`; both are
// updated to what the store now holds. A position beyond the list changes
// nothing.
void MarkReceiverRead(std::uint16_t index, common::TextHeader& header,
                      std::vector<std::uint16_t>& receivers, std::size_t position);

}  // namespace kvix::reading
