// kvix/reading/text_header_lines.h: a text's header as the reader sees it,
// built as a run of coloured pieces so that the screen and a file copy show
// the very same words: the screen selects each piece's colour, the file
// writes the words alone.
//
// Forms:
//   long     "Text <n> <date> <size> / <author>", the comment line
//            "Kommentar till text <n> av <name>", "Mottagare: " / "Kopia    : "
//            lines, "Ärende: <subject>"
//   short    "<n> (<k>.<hh>kB) <date> <author> >> <n> / <name>", "M: " / "K: "
//            lines, "=> <subject>"; users' names shortened to kShortNameLength
//   netmail  always long: the sender with its address for imported mail,
//            "Nätbrev till <name> <address>", "File attach" or "File request"
//            for mail written here
// Invariants:
//  1. Pieces hold no "~" markup and no colour codes; a piece's slot is the
//     normal (0) or the highlight (1) slot.
//  2. A header of a text not stored yet (index kUnstoredText) has no number
//     and no subject line.
//  3. An anonymous text is named by the name it was written under, never by
//     its author's number, so neither form gives the writer away.
//  4. Building reads the store (the commented text's number and header) but
//     never writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/text_header.h"

namespace kvix::reading {

inline constexpr std::int32_t kUnstoredText = -1;
// Names in the short form are shortened to this, so that a short header's
// first line with two names stays within the screen's width.
inline constexpr std::size_t kShortNameLength = 20;

enum class HeaderForm : std::uint8_t { kLong, kShort };

struct HeaderPiece {
  int slot = 0;  // 0 normal, 1 highlighted
  std::string text;
};

struct HeaderRequest {
  std::int32_t index = kUnstoredText;
  HeaderForm form = HeaderForm::kLong;
  bool isoDates = false;
  bool dashLine = false;  // "Streckrad (under ärende)"
  std::uint32_t now = 0;  // for the relative dates ("Idag 9:05")
  // The reading user, whose own receiver entry not yet marked read is
  // looked for; 0 = none is looked for.
  std::uint16_t reader = 0;
};

struct HeaderLines {
  std::vector<HeaderPiece> pieces;
  // The 0-based position in the receiver list of the reader's entry that is
  // not marked read yet (the first such entry).
  std::optional<std::size_t> readerEntry;
};

// A netmail text is always shown in the long form, whatever was asked.
HeaderLines BuildHeaderLines(const common::TextHeader& header,
                             std::span<const std::uint16_t> receivers, const HeaderRequest& request);

// The author's name as the form shows it (for the header and the footer):
// the board's name of a user, the stored name of an author outside the
// board, the name an anonymous text was written under.
std::string AuthorNameOf(const common::TextHeader& header, HeaderForm form);

// "%d bytes" below 1000 bytes, else "%d.%02dkB"; with alwaysKilobytes the
// latter for every size (0.99kB for 999 bytes).
std::string SizeText(std::uint32_t bytes, bool alwaysKilobytes);

// The words of the pieces alone.
std::string PlainText(std::span<const HeaderPiece> pieces);

}  // namespace kvix::reading
