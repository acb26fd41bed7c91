// kvix/writing/external_editor.h: writing a text in a full-screen editor
// program the system operator chose, and the one-key prompt after it.
//
// Files in the session's private work directory, where the editor runs:
//   "SYSTEM.LOG"  "---------- Mon\r\n> 00.00.00  <name> on-line at <speed> baud\r\n"
//   "MSGINF"      six CR LF lines: writer, addressee, subject, the number the
//                 text will get, the first receiver (" +" when more), "NO";
//                 removed again once the editor has run
//   "MSGTMP"      the quotation to start from (or absent); afterwards the
//                 text the editor saved (absent: the writer left without saving)
// Reading the result back: CR, LF and 8Dh each end a line (8Dh is not kept),
// CR LF and 8Dh LF are one line end; other control bytes are skipped, the
// rest goes through the input table; trailing line ends are dropped. A result
// longer than the text takes is cut with a message.
#pragma once

#include <string_view>

#include "kvix/terminal/char_tables.h"
#include "kvix/writing/composition.h"

namespace kvix::writing {

inline constexpr std::uint32_t kEditorTimeNeeded = 30;  // seconds of session time

// Leaves the body in the editor state with `thrownAway` clear, or sets it.
void RunExternalEditor(Composition& c);

// Returns when the text is to be saved (`thrownAway` clear) or thrown away.
void AfterEditPrompt(Composition& c);

// The body from the editor's "MSGTMP" bytes, through `inTable`; with `utf8`
// (a user of the UTF-8 set, whose editor wrote UTF-8) decoded from UTF-8.
struct EditorResult {
  std::string body;
  bool cut = false;  // longer than the text takes
};
EditorResult BodyFromEditor(std::string_view bytes, const terminal::CharTable& inTable, bool utf8 = false);

}  // namespace kvix::writing
