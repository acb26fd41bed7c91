// kvix/writing/line_editor.cpp: the keys of the line editor, the current
// line's preparation and its write-back into the text.
#include "kvix/writing/line_editor.h"

#include <algorithm>
#include <string>

#include "kvix/parser/dialogues.h"
#include "kvix/parser/key_codes.h"
#include "kvix/parser/key_wait.h"
#include "kvix/terminal/process_output.h"
#include "kvix/writing/editor_commands.h"
#include "kvix/writing/subject_prompt.h"
#include "platform/console/cp437_literal.h"

namespace kvix::writing {
namespace {

using namespace platform::cp437_literals;
namespace term = terminal;

constexpr int kLastColumn = kLineWidth - 1;
constexpr int kTenLines = 10;

// A line of nothing but blanks counts as indent over its whole length.
int LeadingSpaces(std::string_view line) {
  const std::size_t n = line.find_first_not_of(' ');
  return static_cast<int>(n == std::string_view::npos ? line.size() : n);
}

void TrimTrailingSpaces(std::string& line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
}

// The line as stored, without its CR and without the blank a soft break
// left behind as the 76th byte.
std::string Visible(std::string_view stored) {
  // The two cases exclude each other: a full line of 75 characters with its CR is 76 bytes and
  // loses the CR alone, not its last character too.
  if (!stored.empty() && stored.back() == kCr) stored.remove_suffix(1);
  else if (stored.size() > static_cast<std::size_t>(kLineWidth)) stored.remove_suffix(1);
  return std::string(stored);
}

}  // namespace

// Handles one line. PrepareLine clears leaveLine and fills the work buffer; keys then change that
// buffer until one of them sets leaveLine or done. A handler that moves to another line must store
// the buffer first, since the next PrepareLine overwrites it.
void LineEditor::EditLoop() {
  PrepareLine();
  while (!ed_.leaveLine && !ed_.done) HandleKey(parser::GetKey());
}

// The buffer comes from one of two places: text carried over by a wrap or a split, or the line as
// stored. Carried text wins, and it is used up here.
void LineEditor::PrepareLine() {
  ed_.leaveLine = false;
  ed_.hardEnd = false;
  if (!ed_.carry.empty()) {
    // The marker stands for "carry on with an empty line". An empty carry would mean that nothing
    // was carried, and the indent below would be left out.
    if (ed_.carry.front() == kCarryEmptyMarker) {
      ed_.carry.erase(0, 1);
      ed_.hardEnd = true;
      ed_.reposition = true;
    }
    int indent = 0;
    if (ed_.autoIndent && ed_.curLine > 1) {
      indent = LeadingSpaces(ed_.text.Line(ed_.curLine - 1));
      const int carried = static_cast<int>(ed_.carry.size());
      // The indent shrinks so that indent and carried text end one column short of a full line. At
      // width 75, an indent of 10 before 70 carried characters becomes 74 - 70 = 4.
      if (indent + carried >= kLineWidth) indent = std::max(0, kLastColumn - carried);
    }
    ed_.work = std::string(static_cast<std::size_t>(indent), ' ') + ed_.carry;
    ed_.carry.clear();
    // The text does not hold this content yet; without the flag StoreLine could take the line as
    // unchanged and lose it.
    ed_.lineCopied = true;
    // After a split the cursor belongs in front of the carried text. A wrap sets reposition
    // instead, which puts it behind the text so typing goes on.
    if (!ed_.reposition) ed_.column = indent;
  } else {
    const std::string_view stored = ed_.text.Line(ed_.curLine);
    ed_.hardEnd = ed_.text.EndsHard(ed_.curLine);
    ed_.work = Visible(stored);
    ed_.lineCopied = false;
  }
  // Taken after indent and carry are in place, so RestoreLine returns to the line as first shown,
  // not to what the text holds.
  ed_.restore = ed_.work;
  // Without reposition the column survives a move between lines and may lie behind the end of a
  // shorter line.
  if (ed_.reposition) ed_.column = ed_.LineLen();
  ed_.reposition = false;
  DrawLine(ed_.curLine, true);
  PlaceCursorFromLineEnd();
}

// Expects the cursor right behind the drawn text. With column 10 on a line of 4 characters it
// advances 6 blanks on screen; the buffer gets them only if TypeChar puts a character there.
void LineEditor::PlaceCursorFromLineEnd() {
  const int gap = ed_.column - ed_.LineLen();
  if (gap < 0) term::CursorLeft(-gap);
  else if (gap > 0) term::AdvanceBlank(gap);
}

void LineEditor::DrawLine(int line, bool withNumber) {
  if (line < 1 || line > ed_.text.Lines()) {
    term::OutErrPrintf("Error in edDrawLine: line = %hd  ed.nLines = %hd\n", static_cast<short>(line),
                       static_cast<short>(ed_.text.Lines()));
    parser::GetKey();
    return;
  }
  if (withNumber) {
    term::SetColour(term::kSlotLineNumber);
    term::OutPrintf("%3d%c", line, line == ed_.text.Lines() ? ':' : ';');
  }
  term::SetColour(term::kSlotTextBody);
  // The current line is drawn from the buffer, because its stored form may be older than what was
  // typed.
  term::OutStr(line == ed_.curLine ? ed_.work : Visible(ed_.text.Line(line)));
}

void LineEditor::ShowLines(int first, int count) {
  const int last = std::min(ed_.text.Lines(), first + count - 1);
  for (int line = first; line <= last; ++line) {
    if (term::ProcessOutput().State().outputAborted) break;
    if (line > first) term::OutNewline();
    DrawLine(line, true);
  }
}

// Writes the buffer back if it or its line end changed, and with advance opens a new line behind
// it and moves there. False means the caller must not go on to another line.
bool LineEditor::StoreLine(bool addCr, bool advance) {
  const bool crChanges = addCr != ed_.hardEnd;
  if (ed_.lineCopied || crChanges) {
    std::string bytes = ed_.work;
    if (addCr) bytes.push_back(kCr);
    const std::size_t old = ed_.text.Line(ed_.curLine).size();
    const bool grows = bytes.size() > old;
    // Checked only when the line gets longer, so shortening works even in a full text. The CR
    // counts: 5 characters with a CR over 4 stored bytes need 2 more. On refusal the text is
    // unchanged.
    if (grows && (ed_.text.Start(ed_.text.Lines()) > kLastLineStartLimit ||
                  ed_.text.Bytes().size() + (bytes.size() - old) > kBodyRoom)) {
      const int slot = term::CurrentColour();
      term::SetColour(term::kSlotWarning);
      term::Bell();
      term::OutStr("\nSlut på minnet!"_cp437);
      term::SetColour(slot);
      return false;
    }
    ed_.text.ReplaceLine(ed_.curLine, bytes);
    ed_.lineCopied = false;
    ed_.hardEnd = addCr;
  }
  if (!advance) return true;
  // The line itself has been stored by now; only the step to a new line is refused.
  if (ed_.text.Lines() >= kMaxLines) {
    term::Bell();
    term::OutNewline();
    return false;
  }
  ed_.text.OpenLineAfter(ed_.curLine);
  ++ed_.curLine;
  ed_.hardEnd = true;
  return true;
}

void LineEditor::RemoveCurrentLine() {
  ed_.text.RemoveLine(ed_.curLine);
  // The lines below move up, so the same number now means the next line; after removing the last
  // one it must drop to the new last.
  ed_.curLine = std::min(ed_.curLine, ed_.text.Lines());
  // The buffer belonged to the removed line. Left marked as changed, it could be stored over the
  // line that took its place.
  ed_.lineCopied = false;
}

void LineEditor::HandleKey(int key) {
  if (key >= 0x20 && key < 0x100) {
    TypeChar(static_cast<std::uint8_t>(key));
    return;
  }
  const int lines = ed_.text.Lines();
  switch (key) {
    case parser::kKeyEnter: EnterKey(); break;
    case parser::kKeyBackspace: Backspace(); break;
    case parser::kKeyDelete: DeleteKey(); break;
    case parser::kKeyDeleteToEnd:
      if (ed_.column < ed_.LineLen()) {
        // The width to clear comes from the old length, so this precedes the resize.
        term::ClearEol(ed_.LineLen() - ed_.column);
        ed_.work.resize(static_cast<std::size_t>(ed_.column));
        ed_.lineCopied = true;
      }
      break;
    case parser::kKeyDeleteLine: EmptyLine(); break;
    case parser::kKeyHome: Home(); break;
    case parser::kKeyEnd: End(); break;
    case parser::kKeyLeft:
      if (ed_.column > 0) {
        term::OutChar('\b');
        --ed_.column;
      }
      break;
    case parser::kKeyRight: Right(); break;
    case parser::kKeyHistoryOlder: MoveTo(ed_.curLine - 1, false); break;
    case parser::kKeyHistoryNewer: MoveTo(ed_.curLine + 1, false); break;
    case parser::kKeyInsertMode: ed_.insertMode = !ed_.insertMode; break;
    case parser::kKeyCtrlOI: ed_.autoIndent = !ed_.autoIndent; break;
    case parser::kKeyExitZ: SaveKey(); break;
    case parser::kKeyExitEsc:
    case parser::kKeyF4: AskThrowAway(); break;
    case parser::kKeyRestore: RestoreLine(); break;
    case parser::kKeyCtrlC:
      if (ed_.curLine < lines) MoveTo(std::min(lines, ed_.curLine + kTenLines), false);
      break;
    case parser::kKeyCtrlR:
      if (ed_.curLine > 1) MoveTo(std::max(1, ed_.curLine - kTenLines), false);
      break;
    case parser::kKeyCtrlQR: MoveTo(1, true); break;
    case parser::kKeyCtrlQC: MoveTo(lines, true); break;
    default: break;  // the other codes mean nothing here
  }
}

void LineEditor::TypeChar(std::uint8_t c) {
  const int len = ed_.LineLen();
  // A full line wraps only with the cursor at its end. Inside it, overwriting still works, while
  // inserting is refused with a bell because nothing is pushed out.
  if (len >= kLineWidth && ed_.column >= len) {
    WrapAt(c);
    return;
  }
  if (len >= kLineWidth) {
    if (ed_.insertMode) {
      term::Bell();
      return;
    }
    term::OutChar(c);
    ed_.work[static_cast<std::size_t>(ed_.column)] = static_cast<char>(c);
    ++ed_.column;
    ed_.lineCopied = true;
    return;
  }
  ed_.lineCopied = true;
  // The cursor may stand behind the text. With 4 characters and column 6, two blanks are added so
  // the new character lands at index 6.
  if (ed_.column > len) ed_.work.append(static_cast<std::size_t>(ed_.column - len), ' ');
  const auto at = static_cast<std::size_t>(ed_.column);
  if (ed_.insertMode && at < ed_.work.size()) {
    ed_.work.insert(at, 1, static_cast<char>(c));
    const std::string_view rest = std::string_view(ed_.work).substr(at + 1);
    term::InsertChar(c, rest, static_cast<int>(rest.size()));
  } else {
    term::OutChar(c);
    if (at < ed_.work.size()) ed_.work[at] = static_cast<char>(c);
    else ed_.work.push_back(static_cast<char>(c));
  }
  ++ed_.column;
}

// A character behind a full line: the word it ends goes to a new line.
void LineEditor::WrapAt(std::uint8_t c) {
  if (ed_.curLine >= kMaxLines) {
    term::Bell();
    return;
  }
  // Kept so that a refused store can put the line back as it was.
  const std::string before = ed_.work;
  std::string moved;
  if (c == ' ') {
    ed_.carry = std::string(1, kCarryEmptyMarker);
    ed_.work.push_back(' ');  // kept as the soft line's 76th byte
  } else {
    // The tail from the cut on moves down with the new character. If the cut is at 70 of 75, 5
    // characters leave the screen and the buffer, and the next line starts with 6.
    const std::size_t cut = WrapPoint(ed_.work, static_cast<char>(c));
    moved = ed_.work.substr(cut);
    if (!moved.empty()) {
      term::CursorLeft(static_cast<int>(moved.size()));
      term::ClearEol(static_cast<int>(moved.size()));
      ed_.work.resize(cut);
    }
    ed_.carry = moved + static_cast<char>(c);
  }
  ed_.lineCopied = true;
  // With autoIndent on, a wrapped line that begins with a blank is stored with a CR; other wraps
  // leave a soft end.
  const bool hard = ed_.autoIndent && !ed_.work.empty() && ed_.work.front() == ' ';
  if (!StoreLine(hard, true)) {
    // Must go, or the next PrepareLine would take the carried text in place of the stored line.
    ed_.carry.clear();
    ed_.work = before;
    term::OutStr(moved);  // the cursor stays behind the full line
    return;
  }
  ed_.returnLine = 0;
  ed_.leaveLine = true;
  ed_.reposition = true;
  term::OutNewline();
}

void LineEditor::EnterKey() {
  // Assumed at first; the branches that cannot store the line take it back, so the writer stays on
  // it with the buffer intact.
  ed_.leaveLine = true;
  const std::size_t typed = ed_.work.size();
  TrimTrailingSpaces(ed_.work);
  // Trimming changes the buffer without a key having marked it, so the flag is set here.
  if (ed_.work.size() != typed) ed_.lineCopied = true;
  if (!ed_.work.empty() && ed_.work.front() == '!' && ed_.OnLastLine() && !ed_.fullScreen) {
    RunLineCommand(*this);
    return;
  }
  if (ed_.text.Lines() >= kMaxLines) {
    term::Bell();
    StoreLine(ed_.hardEnd, false);  // what was typed stays, the line just does not end
    term::OutNewline();
    ed_.reposition = true;
    return;
  }
  if (ed_.returnLine != 0) {
    if (!StoreLine(true, false)) {
      ed_.leaveLine = false;
      return;
    }
    // returnLine serves once: this RETURN ends the line and jumps there, limited to the lines that
    // still exist.
    ed_.curLine = std::min(ed_.returnLine, ed_.text.Lines());
    ed_.returnLine = 0;
  } else if (ed_.insertMode) {
    EndLineInsert();
    if (!ed_.leaveLine) return;
  } else if (!ed_.OnLastLine()) {
    // In overwrite mode above the last line, RETURN just steps down, and the line keeps the kind
    // of end it had.
    if (!StoreLine(ed_.hardEnd, false)) {
      ed_.leaveLine = false;
      return;
    }
    ++ed_.curLine;
  } else if (!StoreLine(true, true)) {
    ed_.leaveLine = false;
    return;
  }
  term::OutNewline();
  ed_.column = 0;
}

// RETURN in insert mode splits the line at the cursor; the part behind it,
// without the blanks at the cursor, starts the next line.
void LineEditor::EndLineInsert() {
  const std::string before = ed_.work;
  const auto at = static_cast<std::size_t>(ed_.column);
  if (at < ed_.work.size()) {
    std::string rest = ed_.work.substr(at);
    // With "abc  def" and the cursor at column 3, the rest "  def" becomes "def", and "abc" stays
    // on this line.
    rest.erase(0, rest.find_first_not_of(' ') == std::string::npos ? rest.size() : rest.find_first_not_of(' '));
    term::ClearEol(ed_.LineLen() - ed_.column);
    ed_.work.resize(at);
    TrimTrailingSpaces(ed_.work);
    // A rest of nothing but blanks becomes the marker, so the new line still goes through the
    // carry path and gets its indent.
    ed_.carry = rest.empty() ? std::string(1, kCarryEmptyMarker) : rest;
    ed_.lineCopied = true;
  } else {
    ed_.carry = std::string(1, kCarryEmptyMarker);
  }
  if (StoreLine(true, true)) return;
  // Nothing was split: the buffer returns to its full length and is redrawn, since its tail was
  // already cleared from the screen.
  ed_.carry.clear();
  ed_.work = before;
  ed_.lineCopied = true;
  ed_.leaveLine = false;
  Redraw();
}

void LineEditor::Backspace() {
  const int len = ed_.LineLen();
  // Behind the text there is nothing to delete, so just the cursor moves.
  if (ed_.column > len) {
    term::OutChar('\b');
    --ed_.column;
    return;
  }
  if (ed_.column > 0 && ed_.column == len) {
    term::OutStr("\b \b");
    ed_.work.pop_back();
    --ed_.column;
    ed_.lineCopied = true;
    return;
  }
  if (ed_.column > 0) {
    term::OutChar('\b');
    --ed_.column;
    if (ed_.insertMode) {
      DeleteAtCursor();
      return;
    }
    // Overwrite mode puts a blank in place, so the characters behind it keep their columns.
    ed_.work[static_cast<std::size_t>(ed_.column)] = ' ';
    ed_.lineCopied = true;
    term::OutStr(" \b");
    return;
  }
  // At column 0 of a line with text it stops with a bell; lines are not joined.
  if (len > 0) {
    term::Bell();
    return;
  }
  BackspaceOnEmptyLine();
}

void LineEditor::BackspaceOnEmptyLine() {
  if (ed_.curLine > 1) {
    // Line numbers shift with the removal, so a remembered line to return to no longer holds.
    ed_.returnLine = 0;
    ed_.text.RemoveLine(ed_.curLine);
    ed_.lineCopied = false;
    term::OutChar('\r');
    --ed_.curLine;
    ed_.reposition = true;
    ed_.leaveLine = true;
    return;
  }
  if (ed_.text.Lines() > 1) {
    term::Bell();
    return;
  }
  // Back out of an empty text: the subject again, never left empty.
  term::OutNewline();
  term::OutNewline();
  while (!AskSubject(c_.header)) {
  }
  ed_.leaveLine = true;
}

void LineEditor::DeleteKey() {
  if (ed_.column < ed_.LineLen()) {
    DeleteAtCursor();
    return;
  }
  if (ed_.LineLen() == 0 && ed_.column == 0 && !ed_.OnLastLine()) {
    term::OutChar('\r');
    // The next line takes this number, and leaving the line lets PrepareLine load it.
    RemoveCurrentLine();
    ed_.returnLine = 0;
    ed_.leaveLine = true;
    return;
  }
  term::Bell();
}

// Needs the cursor on a character: erase throws for a position behind the end, and both callers
// check this first.
void LineEditor::DeleteAtCursor() {
  const auto at = static_cast<std::size_t>(ed_.column);
  ed_.work.erase(at, 1);
  ed_.lineCopied = true;
  const std::string_view rest = std::string_view(ed_.work).substr(at);
  term::DeleteChar(rest, static_cast<int>(rest.size()));
}

void LineEditor::MoveTo(int line, bool reposition) {
  // Keys at either edge end here before anything is stored or printed, so callers may pass curLine
  // - 1 or + 1 unchecked.
  if (line < 1 || line > ed_.text.Lines() || line == ed_.curLine) return;
  // The empty line at the end stays the text's open end, not an empty line of it.
  const bool openEnd = ed_.OnLastLine() && ed_.work.empty();
  if (!StoreLine(ed_.hardEnd && !openEnd, false)) return;
  term::OutNewline();
  ed_.curLine = line;
  ed_.reposition = reposition;
  ed_.leaveLine = true;
}

void LineEditor::EmptyLine() {
  // Works in two steps: a line with text is emptied first, and a second press removes the empty
  // line. The last line is left in place, because typing goes on there.
  if (ed_.LineLen() > 0) {
    term::CursorLeft(ed_.column);
    term::ClearEol(ed_.LineLen());
    ed_.work.clear();
    ed_.column = 0;
    ed_.lineCopied = true;
    return;
  }
  if (ed_.OnLastLine()) return;
  term::OutChar('\r');
  RemoveCurrentLine();
  ed_.leaveLine = true;
}

void LineEditor::RestoreLine() {
  term::CursorLeft(ed_.column);
  // The cursor may have been behind the text, so the wider of the two is cleared. lineCopied is
  // left alone: a line begun from carried text still differs from the stored one after restoring.
  term::ClearEol(std::max(ed_.LineLen(), ed_.column));
  ed_.work = ed_.restore;
  term::SetColour(term::kSlotTextBody);
  term::OutStr(ed_.work);
  ed_.column = ed_.LineLen();
}

void LineEditor::Home() {
  term::CursorLeft(ed_.column);
  ed_.column = 0;
}

void LineEditor::End() {
  const int len = ed_.LineLen();
  if (ed_.column > len) term::CursorLeft(ed_.column - len);
  else term::CursorRight(std::string_view(ed_.work).substr(static_cast<std::size_t>(ed_.column)), len - ed_.column);
  ed_.column = len;
}

void LineEditor::Right() {
  if (ed_.column >= kLastColumn) return;
  const auto at = static_cast<std::size_t>(ed_.column);
  // Moves by printing what is already under the cursor. Behind the text that is a blank, which
  // does not enter the buffer.
  term::OutChar(at < ed_.work.size() ? static_cast<std::uint8_t>(ed_.work[at]) : ' ');
  ++ed_.column;
}

void LineEditor::SaveKey() {
  // A soft line keeps its trailing blanks, since they separate its last word from the first one of
  // the next line.
  if (ed_.lineCopied && ed_.hardEnd) TrimTrailingSpaces(ed_.work);
  term::OutNewline();
  term::OutNewline();
  const bool openEnd = ed_.OnLastLine() && ed_.work.empty();
  if (!StoreLine(ed_.hardEnd && !openEnd, false)) return;
  // Set before FinishForSave, which may refuse: the loop then ends without done, and the line can
  // be prepared again.
  ed_.leaveLine = true;
  FinishForSave();
}

void LineEditor::FinishForSave() {
  if (c_.receivers.empty()) {
    term::OutErrPrintf("Texten har inga mottagare.\n");
    return;
  }
  const int last = ed_.text.Lines();
  if (last > 1 && ed_.text.Line(last).empty()) ed_.text.KeepLinesUpTo(last - 1);
  ed_.curLine = std::min(ed_.curLine, ed_.text.Lines());
  ed_.done = true;
}

void LineEditor::AskThrowAway() {
  term::OutNewline();
  if (parser::YesNo("Avbryt editering", 1, 1) == 1) {
    ed_.thrownAway = true;
    ed_.done = true;
    ed_.leaveLine = true;
    return;
  }
  // The question took over the screen row, so a refusal shows the line again from the buffer, with
  // unsaved changes and the cursor column kept.
  Redraw();
}

void LineEditor::Redraw() {
  term::OutNewline();
  DrawLine(ed_.curLine, true);
  PlaceCursorFromLineEnd();
}

}  // namespace kvix::writing
