// kvix/writing/quotation.h: a stored text quoted for an editor: its body line
// by line behind quote marks, re-flowed to the editor's width, written into
// "MSGTMP" for the line editor's "!Citera" and for the external editor.
//
// The format of what is written:
//  - for the external editor first " * Quoting a message from <author>"
//    (" to <addressee>" when the text has one) and ".";
//  - every line ends with CR LF and holds at most the width (76 for the
//    external editor, 75 for the line editor; one more when a break
//    character other than a blank falls on the wrap point);
//  - a line starts with the quote mark: " " + up to four initials of the
//    author + "> " with initials quoting, else " > "; a line quoted before
//    keeps its marks (with initials no new mark is put in front of them,
//    without them " >" is);
//  - an empty body line gives an empty line; "SEEN-BY" lines after the
//    origin line are left out unless the reader shows them; FidoNet control
//    lines (first byte 01h) are left out, or written with "@" for the 01h
//    when the reader shows them;
//  - characters are in the caller's character set (the output table), the
//    initials excepted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "kvix/terminal/char_tables.h"

namespace kvix::writing {

struct QuoteStyle {
  bool externalEditor = false;  // the introduction line and width 76
  bool initials = false;        // "(Citera med) initialer"
  bool showSeenBy = false;      // "(Visa) SEEN-BY (rader)"
  bool showKludges = false;     // "(Visa) fidonetinformation"
  std::string author;           // the author's name as shown
  std::string addressee;        // empty: no " to ..." in the introduction
  const terminal::CharTable* outTable = nullptr;  // null: identity
};

// The length of the quote mark a body line starts with, up to and including
// its ">": at most five blanks, then "->" or up to position 6 letters and ">".
std::optional<std::size_t> QuoteMarkLength(std::string_view line);

// " AKV> " for "Anna-Karin Vuvu"; " > " without initials.
std::string OwnQuoteMark(std::string_view author, bool initials);

// The quotation of `body` (lines ended by CR, ended by a NUL or its end).
std::string Quotation(std::string_view body, const QuoteStyle& style);

// Quotes stored text `index` into `path` (created fresh, never through a
// link) with the session user's flags; the caller has checked the rights.
// False when the text cannot be read or the file cannot be written.
bool WriteQuotation(std::uint16_t index, bool externalEditor, const std::filesystem::path& path);

}  // namespace kvix::writing
