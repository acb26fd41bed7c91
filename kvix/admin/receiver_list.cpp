// kvix/admin/receiver_list.cpp: adding, moving and removing receivers, and
// the check of a new text's receivers before it is saved. Deleting is in
// text_deletion.cpp; both share the rights rules here.
#include "kvix/admin/receiver_list.h"

#include <algorithm>
#include <cassert>
#include <optional>

#include "common/lock_files.h"
#include "common/rights_list.h"
#include "kvix/admin/text_deletion.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/ask_reply.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "platform/console/cp437_literal.h"

namespace kvix::admin {
namespace {

using namespace platform::cp437_literals;

// EditReceivers is the entry for changing a text's receivers: it settles the rules common to the
// operations, finds the receiver and hands over to Add, Move or Remove. These change the caller's
// vector and, for a stored text, also tell the conference store. Writing the vector back is left
// to the caller, who goes by the returned bool. CheckReceivers works apart from this and rebuilds
// a whole list by the same rights and read-mark rules.
constexpr std::uint8_t kOperatorLevel = 9;
constexpr std::uint16_t kFirstConference = 513;

std::uint16_t Me() { return board::CurrentUser().number; }
std::uint8_t MyLevel() { return board::CurrentUser().user.record.Level; }

// An unsaved text has no index that conferences could refer to, so the store calls below are made
// only when this holds.
bool IsStored(std::int32_t index) { return index != kUnsavedText; }

// The writer of a text not yet saved is its author.
bool IsAuthor(const common::TextHeader& header, std::int32_t index) {
  return !IsStored(index) || (header.Author != 0 && header.Author == Me());
}

// A text counts as a comment when its header names someone it is addressed to; this selects the
// right that a receiver must grant.
bool IsComment(const common::TextHeader& header) { return !header.ToName.empty(); }

bool MayAdminister(std::uint16_t number) { return (ReceiverRights(number) & common::kRightAdminister) != 0; }

// Write for a new thread, comment for a comment.
bool MayAddTo(std::uint16_t number, bool comment) {
  const std::uint8_t needed = comment ? common::kRightComment : common::kRightWrite;
  return (ReceiverRights(number) & needed) != 0;
}

// Compares bare numbers without the flag bits, so a copy receiver is found as well as an ordinary
// one.
std::optional<std::size_t> Find(const std::vector<std::uint16_t>& receivers, std::uint16_t number) {
  for (std::size_t i = 0; i < receivers.size(); ++i)
    if (common::ReceiverNumber(receivers[i]) == number) return i;
  return std::nullopt;
}

// The user's own entry is marked read at once, as the user is the one handling the text.
std::uint16_t OwnReadBit(std::uint16_t number) { return number == Me() ? common::kReceiverRead : 0; }

// The receiver named by the argument, or asked for; nullopt after a message
// (or silently after an empty reply).
std::optional<std::uint16_t> ReadReceiver(const std::string& typed) {
  std::string name = typed;
  if (name.empty()) name = parser::AskReply("Mottagare: ", parser::kMaxObjectName, "cP");
  if (name.empty()) return std::nullopt;
  const int found = parser::getObj(name, parser::kObjUser | parser::kObjConference, parser::kLookupInteractive);
  if (found <= 0) return std::nullopt;
  return static_cast<std::uint16_t>(found);
}

void Refuse(const char* format, std::uint16_t number) {
  terminal::OutErrPrintf(format, ReceiverName(number).c_str());
}

// All refusals come before the first change, so a false result leaves both the vector and the
// conference store as they were.
bool Add(std::vector<std::uint16_t>& receivers, std::int32_t index, std::uint16_t number, bool copy) {
  if (Find(receivers, number)) {
    Refuse("%s är redan mottagare till texten.\n"_cp437, number);
    return false;
  }
  if (receivers.size() >= common::kMaxReceivers) {
    terminal::OutErrPrintf("%s", "Texten kan inte ha fler mottagare.\n");
    return false;
  }
  if (IsStored(index)) {
    common::MarkDirty();
    board::BoardConferences().mAddMsg(static_cast<std::uint16_t>(index), number);
  }
  terminal::OutPrintf("%s adderad som %smottagare.\n", ReceiverName(number).c_str(), copy ? "kopie" : "");
  // One entry packs the receiver's number together with its copy and read flags, which is why
  // other code takes the number out with ReceiverNumber.
  receivers.push_back(static_cast<std::uint16_t>(number | (copy ? common::kReceiverCopy : 0) | OwnReadBit(number)));
  return true;
}

// Sorts the old receivers into kept and removed before touching anything. When the author moves a
// text from A and B to C, both are removed and C is appended; moving it to B removes only A and
// keeps B's entry.
bool Move(std::vector<std::uint16_t>& receivers, const common::TextHeader& header, std::int32_t index,
          std::uint16_t target) {
  // With no receivers there is nothing to remove, and the test below would refuse the move, so it
  // becomes a plain addition.
  if (receivers.empty()) return Add(receivers, index, target, false);
  std::vector<std::uint16_t> kept;
  std::vector<std::uint16_t> removed;
  bool targetThere = false;
  for (std::uint16_t entry : receivers) {
    const std::uint16_t number = common::ReceiverNumber(entry);
    if (number == target) {
      kept.push_back(static_cast<std::uint16_t>(entry | OwnReadBit(number)));
      targetThere = true;
    } else if (IsAuthor(header, index) || MayAdminister(number)) {
      removed.push_back(number);
    } else {
      // A receiver that may not be removed stays, and the move goes on with the others.
      Refuse("Du har inte rätt att subtrahera %s som mottagare.\n"_cp437, number);
      kept.push_back(entry);
    }
  }
  // Reached when the target was the sole receiver or no other could be removed. The vector is
  // still unchanged, since `kept` is simply dropped.
  if (removed.empty()) {
    terminal::OutErrPrintf("%s", "Texten ej flyttad.\n");
    return false;
  }
  if (IsStored(index)) {
    common::MarkDirty();
    for (std::uint16_t number : removed) board::BoardConferences().mSubMsg(static_cast<std::uint16_t>(index), number);
    if (!targetThere) board::BoardConferences().mAddMsg(static_cast<std::uint16_t>(index), target);
  }
  if (!targetThere) kept.push_back(static_cast<std::uint16_t>(target | OwnReadBit(target)));
  receivers = std::move(kept);
  terminal::OutPrintf("Texten flyttad till %s.\n", ReceiverName(target).c_str());
  return true;
}

bool Remove(std::vector<std::uint16_t>& receivers, const common::TextHeader& header, std::int32_t index,
            std::uint16_t number) {
  const std::optional<std::size_t> at = Find(receivers, number);
  if (!at) {
    Refuse("%s är inte mottagare.\n"_cp437, number);
    return false;
  }
  if (!IsAuthor(header, index) && !MayAdminister(number)) {
    Refuse("Du har inte rätt att subtrahera %s som mottagare.\n"_cp437, number);
    return false;
  }
  // A stored text must keep at least one receiver. A text still being written may lose its last
  // one.
  if (IsStored(index) && receivers.size() == 1) {
    terminal::OutErrPrintf("%s", "Texten har bara en mottagare.\n");
    return false;
  }
  receivers.erase(receivers.begin() + static_cast<std::ptrdiff_t>(*at));
  if (IsStored(index)) {
    common::MarkDirty();
    board::BoardConferences().mSubMsg(static_cast<std::uint16_t>(index), number);
  }
  terminal::OutPrintf("%s subtraherad som mottagare.\n", ReceiverName(number).c_str());
  return true;
}

}  // namespace

std::string ReceiverName(std::uint16_t number) {
  if (number >= kFirstConference) return text::ConfNameOf(Me(), number, 0, false);
  return text::NameOf(number, 0, false, "");
}

// Asks for the user's rights with the administrative switch on; the tests for adding, moving and
// removing all rest on this answer.
std::uint8_t ReceiverRights(std::uint16_t number) {
  return board::BoardConferences().GetRights(Me(), MyLevel(), number, /*administrative=*/true);
}

bool EditReceivers(std::vector<std::uint16_t>& receivers, common::TextHeader& header, std::int32_t index,
                   const ReceiverEdit& edit) {
  using Op = ReceiverOperation;
  // Handled before the test for anonymous texts, so that test does not stop a deletion.
  if (edit.operation == Op::kDelete) {
    assert(IsStored(index) && "only a stored text is deleted");
    return DeleteText(receivers, header, static_cast<std::uint16_t>(index));
  }
  if (header.TextFlags & common::kTextAnonymous) {
    terminal::OutErrPrintf("%s", "Du kan inte ändra mottagare för en anonym text.\n"_cp437);
    return false;
  }
  const bool adding = edit.operation == Op::kAdd || edit.operation == Op::kAddCopy;
  // Only the two typed additions are tested here. A preset receiver is exempt, and Move and Remove
  // judge the right separately for each receiver they take away.
  if (adding && !IsAuthor(header, index) && MyLevel() < kOperatorLevel) {
    terminal::OutErrPrintf("%s", "Du har inte rätt att addera mottagare till texten.\n"_cp437);
    return false;
  }
  std::optional<std::uint16_t> number = edit.preset;
  // A preset receiver comes from the caller and is never asked for; the other operations use the
  // typed text or ask.
  if (edit.operation != Op::kAddPreset) number = ReadReceiver(edit.receiverText);
  if (!number || *number == 0) return false;
  // Moving needs the right to add at the target too. Removing does not, so one can take away a
  // receiver one could not add.
  if (edit.operation != Op::kRemove && !MayAddTo(*number, IsComment(header))) {
    Refuse("Du har inte rätt att addera %s som mottagare.\n"_cp437, *number);
    return false;
  }
  switch (edit.operation) {
    case Op::kAdd:
    case Op::kAddPreset: return Add(receivers, index, *number, false);
    case Op::kAddCopy: return Add(receivers, index, *number, true);
    case Op::kMove: return Move(receivers, header, index, *number);
    case Op::kRemove: return Remove(receivers, header, index, *number);
    case Op::kDelete: break;
  }
  return false;
}

// Builds the new list in the old order. A repeated number is dropped silently, while a receiver
// lost for lack of rights, or as an unwanted copy, is reported.
void CheckReceivers(std::vector<std::uint16_t>& receivers, bool isComment, bool dropCopies) {
  std::vector<std::uint16_t> kept;
  bool removedAny = false;
  for (std::uint16_t entry : receivers) {
    const std::uint16_t number = common::ReceiverNumber(entry);
    // Looks only among the entries kept so far. With dropCopies, a copy entry for A followed by an
    // ordinary one loses the first and keeps the second.
    if (Find(kept, number)) continue;
    if ((dropCopies && (entry & common::kReceiverCopy)) || !MayAddTo(number, isComment)) {
      terminal::OutPrintf("%s borttagen från mottagarlistan.\n"_cp437, ReceiverName(number).c_str());
      removedAny = true;
      continue;
    }
    // The read mark is worked out afresh: a mark on someone else's entry is cleared, and the
    // user's own entry gets one.
    const auto withoutRead = static_cast<std::uint16_t>(entry & ~common::kReceiverRead);
    kept.push_back(static_cast<std::uint16_t>(withoutRead | OwnReadBit(number)));
  }
  receivers = std::move(kept);
  if (removedAny) terminal::OutNewline();
}

}  // namespace kvix::admin
