// kvix/writing/composition.h: one text being written, from the command that
// starts it to its save: the new header and receiver list the command built,
// and the editor state both editors work on.
//
// Invariants while a composition runs:
//  1. `receivers` holds at most common::kMaxReceivers entries (receiver
//     entries of the text header: bits 0-13 the number, bit 15 a copy).
//  2. `done` is set exactly when editing is over; `thrownAway` then says
//     whether the text is to be saved (clear) or dropped (set).
//  3. The current line `curLine` lies within 1 .. text.Lines(), and `work`
//     holds that line as it is being edited, without its CR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/text_header.h"
#include "kvix/writing/edit_text.h"

namespace kvix::writing {

inline constexpr std::size_t kSubjectField = 71;  // the subject prompt's field, with its end
inline constexpr char kCarryEmptyMarker = '\1';   // carry: the next line starts empty

struct EditorState {
  bool insertMode = true;
  bool autoIndent = false;
  bool thrownAway = false;
  bool fullScreen = false;  // the external editor is used
  bool done = false;
  bool lineCopied = false;  // the current line was changed since it became current
  bool hardEnd = false;     // the current line ends with CR
  bool reposition = false;  // the cursor goes to the line's end when it is next prepared
  bool leaveLine = false;   // the key loop ends after this key
  int returnLine = 0;       // back here after an inserted or changed line; 0 none
  int column = 0;           // cursor column, 0-based
  int curLine = 1;
  EditText text;
  std::string work;     // the current line while edited
  std::string carry;    // the start of the next line (word wrap, RETURN) or a command line
  std::string restore;  // the line as it was when it became current (Ctrl-Q L)

  int LineLen() const { return static_cast<int>(work.size()); }
  bool OnLastLine() const { return curLine == text.Lines(); }
};

struct Composition {
  common::TextHeader header;
  std::vector<std::uint16_t> receivers;
  bool receiversFromParent = false;  // a comment's receivers: copies are dropped at the check
  bool toLocalConference = false;    // a receiver is a local or anonymous conference
  std::filesystem::path workDir;     // the session's private directory ("MSGTMP" lives there)
  EditorState ed;
};

// "MSGTMP" of the composition: the quotation handed to an editor and the
// text an editor hands back.
inline std::filesystem::path MsgTmpPath(const Composition& c) { return c.workDir / "MSGTMP"; }

}  // namespace kvix::writing
