// kvix/writing/receiver_steps.h: what writing does with the receiver list of
// the text being written: the writer adds, removes or moves receivers while
// editing, the list is checked against the writer's rights before the text
// goes to the editor, and the header is shown as it will be saved.
//
// Invariants:
//  1. The list never holds more than common::kMaxReceivers entries and never
//     the same number twice.
//  2. A refused change prints its message and leaves the list as it was.
#pragma once

#include <cstdint>
#include <string_view>

#include "kvix/writing/composition.h"

namespace kvix::writing {

enum class ReceiverStep : std::uint8_t { kAdd, kAddCopy, kMove, kRemove };

// `argument` names the receiver as typed; empty: the writer is asked.
void ChangeReceivers(Composition& c, ReceiverStep step, std::string_view argument);

// Drops the receivers in which the writer may not write (or comment, for a
// comment) and, for a list taken from the commented text, the copies.
void CheckReceivers(Composition& c);

// The header of the text being written, as it will be saved.
void ShowHeaderPreview(const Composition& c);

}  // namespace kvix::writing
