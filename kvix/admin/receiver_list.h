// kvix/admin/receiver_list.h: who may add and remove the receivers of a
// text, and what a change does: for a stored text every change is mirrored
// in the conference lists at once; for a text being written (index
// kUnsavedText) only the list in memory changes.
//
// A receiver entry holds the mailbox or conference number in bits 0-13, bit
// 14 "read by that receiver" and bit 15 "copy" (common/text_header.h).
// Rights are the writing user's, with the administrative check (operators
// get write, comment and administer everywhere).
//
// Invariants:
//  1. A refusal prints its message and leaves the list, the header and the
//     conference lists as they were.
//  2. The list never holds more than 25 entries, and a stored text never
//     loses its last receiver by a removal.
//  3. A successful change of a stored text has marked the store dirty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/text_header.h"

namespace kvix::admin {

inline constexpr std::int32_t kUnsavedText = -1;

// The values are the command rows' arguments.
enum class ReceiverOperation : std::uint8_t {
  kAdd = 0,        // "addera mottagare"
  kAddCopy = 1,    // "addera kopiemottagare"
  kMove = 2,       // "flytta": the target becomes the only receiver the user may leave
  kAddPreset = 3,  // the composer's preset receiver, added without asking
  kRemove = 4,     // "subtrahera"
  kDelete = 5,     // "radera text" (stored texts only; text_deletion.h)
};

struct ReceiverEdit {
  ReceiverOperation operation = ReceiverOperation::kAdd;
  // The receiver as typed (a user or conference, abbreviated or "#n"); empty:
  // the user is asked "Mottagare: ". Not read for kDelete and kAddPreset.
  std::string receiverText;
  std::uint16_t preset = 0;  // the receiver of kAddPreset
};

// `receivers` and `header` are the text's (as fetched for a stored text);
// `index` is its text index or kUnsavedText. True when the change was made.
// The caller writes a stored text's receivers and header back afterwards
// (text_deletion.h does its own writing).
bool EditReceivers(std::vector<std::uint16_t>& receivers, common::TextHeader& header, std::int32_t index,
                   const ReceiverEdit& edit);

// Before a text is saved: drops every receiver in which the writer lacks the
// comment right (for a comment) or the write right, and with `dropCopies`
// every copy, each with "%s borttagen från mottagarlistan."; duplicates go
// silently. The writer's own entry gets the read bit, all others lose it.
void CheckReceivers(std::vector<std::uint16_t>& receivers, bool isComment, bool dropCopies);

// How a receiver is named in messages: a conference by its conference name,
// a mailbox by its user's name.
std::string ReceiverName(std::uint16_t number);

// The rights byte of the session user in `number`, administrative check.
std::uint8_t ReceiverRights(std::uint16_t number);

}  // namespace kvix::admin
