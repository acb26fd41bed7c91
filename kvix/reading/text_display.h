// kvix/reading/text_display.h: how one text is shown to the caller: its
// header in the long, short or netmail form, the body with the board's
// wrapping and FidoNet control lines hidden or shown by the user's flags, and
// the footer with the author and the comment list. What gets marked read and
// what is read next is not decided here (reading_order.h, ShowText).
//
// Invariants:
//  1. A refused text (outside the store, deleted, not readable by the user,
//     a GIT number that differs from the header's, an invalid body offset)
//     prints its message and changes nothing in the store.
//  2. The only store change a display makes is the read mark of the reading
//     user's own receiver entry of a letter, in the header or the spill file,
//     and only once the header is shown and the body can be read.
//  3. An anonymous text names its author only by the name it was written
//     under, in the header and the footer alike.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/text_header.h"

namespace kvix::reading {

struct DisplayRequest {
  bool fullHeader = false;  // "hela": the long form whatever the user's flags
  bool bodyOnly = false;    // no header, no footer (a note shown with a letter)
  bool isoDates = false;    // "hela": dates in ISO form
  bool noPaging = false;    // "hela": the whole text without the more-prompt
};

enum class DisplayResult : std::uint8_t { kShown, kRefused };

// What was shown, for the reading side effects of the caller.
struct DisplayedText {
  DisplayResult result = DisplayResult::kRefused;
  common::TextHeader header;
  std::vector<std::uint16_t> comments;  // in the order of the text's comment list
};

DisplayedText DisplayText(std::uint16_t index, const DisplayRequest& request);

// The header alone, as the text will be shown: `index` is the text's index,
// or -1 for a text not stored yet (then no number and no subject line). The
// long form with `fullHeader` or without the user's short headers. False,
// with the error shown, when the GIT gives the index another number than
// the header's `Gn`.
bool DisplayHeader(std::span<const std::uint16_t> receivers, bool fullHeader,
                   const common::TextHeader& header, std::int32_t index);

}  // namespace kvix::reading
