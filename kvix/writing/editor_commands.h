// kvix/writing/editor_commands.h: the line editor's "!" commands: a last
// line beginning with "!" and ended with RETURN runs one of them instead of
// becoming text (quote, include or read a text, list, delete, insert or
// change lines, change the receivers, read a file, dump raw input, save,
// throw away).
//
// Invariants:
//  1. The command line never stays in the text: it is emptied before the
//     command runs, and the empty last line is where typing goes on.
//  2. A command whose level is above the writer's `Level` is neither
//     matched nor listed.
//  3. Bad line numbers and ranges change nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kvix/writing/line_editor.h"

namespace kvix::writing {

// Runs the command on the current (last) line of `editor`.
void RunLineCommand(LineEditor& editor);

// Replaces the text from the current line on with `bytes`, each byte
// translated through the input table (CR, LF and CR LF each end a line);
// the current line becomes the empty last line. Stops at a NUL or when the
// text is full.
void ReadIntoText(EditorState& ed, std::string_view bytes);

}  // namespace kvix::writing
