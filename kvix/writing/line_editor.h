// kvix/writing/line_editor.h: the built-in editor for the body of a text:
// numbered lines of at most 75 characters, word wrap, the line being typed
// edited with the keys of the line input, earlier lines revisited with
// cursor-up or by number, and a last line beginning with "!" taken as an
// editor command (editor_commands.h).
//
// Each EditLoop prepares the current line, shows it with its number and
// handles keys until the line is left (another line becomes current, a
// command ran, editing ended). A line is written back into the text only
// when it is left; until then the text holds its old version, which is what
// Ctrl-Q L gives back. Nothing here saves: ComposeText does once `done`.
#pragma once

#include <string_view>

#include "kvix/writing/composition.h"

namespace kvix::writing {

class LineEditor {
 public:
  explicit LineEditor(Composition& composition) : c_(composition), ed_(composition.ed) {}

  void EditLoop();

  // A line of the text as listed: "%3d" and ":" for the last line, ";" for
  // the others, in the line-number colour, then the line in the text colour.
  void DrawLine(int line, bool withNumber);
  // Lines from `first` on, at most `count`, stopping when output is aborted.
  void ShowLines(int first, int count);

  // Writes the current line back (with a CR when addCr); with advance opens
  // an empty line after it and makes that current. False when the text is
  // full ("Slut på minnet!") or has no room for another line.
  bool StoreLine(bool addCr, bool advance);
  // The current line goes; the line after it becomes current.
  void RemoveCurrentLine();
  // What "!Spara (texten)" and Ctrl-Z do once the current line is stored.
  void FinishForSave();

  Composition& Comp() { return c_; }

 private:
  void PrepareLine();
  void PlaceCursorFromLineEnd();
  void HandleKey(int key);
  void TypeChar(std::uint8_t c);
  void WrapAt(std::uint8_t c);
  void EnterKey();
  void EndLineInsert();
  void Backspace();
  void BackspaceOnEmptyLine();
  void DeleteKey();
  void DeleteAtCursor();
  void MoveTo(int line, bool reposition);
  void EmptyLine();
  void RestoreLine();
  void SaveKey();
  void AskThrowAway();
  void Redraw();
  void Home();
  void End();
  void Right();

  Composition& c_;
  EditorState& ed_;
};

}  // namespace kvix::writing
