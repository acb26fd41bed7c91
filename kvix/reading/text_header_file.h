// kvix/reading/text_header_file.h: a text's header in its file form, for the
// copies "Spara" writes to a file and "Utskrift" to a printer.
//
// The file form is the long form the screen shows (netmail and other texts
// alike), whatever the user's short-header flag says, with no colours and no
// highlighting marks, ending in the subject line and an empty line
// ("...\n\n"), so the body follows at once. Lines end in "\n", the
// platform's line end for a text file.
//
// Invariant: nothing here writes to the terminal or to the store.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/text_header.h"
#include "platform/file/stream.h"

namespace kvix::reading {

// `index` is the text's index (or -1 for a text not stored yet, which has no
// number and no subject line); `receivers` its receiver list.
std::string HeaderFileText(std::int32_t index, const common::TextHeader& header,
                           std::span<const std::uint16_t> receivers);

// Writes HeaderFileText to `out`; false when the stream took less than all
// of it (the caller tells the user; nothing else is lost).
bool WriteHeaderToFile(std::int32_t index, const common::TextHeader& header,
                       std::span<const std::uint16_t> receivers, platform::Stream& out);

}  // namespace kvix::reading
