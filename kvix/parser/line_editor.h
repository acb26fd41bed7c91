// kvix/parser/line_editor.h: `Getln`, the one-line field behind every prompt
// of the board: insert and overwrite, cursor movement, a history of earlier
// lines, word wrap into the next line, and the option letters each caller
// combines ("ocelpr" for a password, "hcPr" for the command prompt, "crvn"
// for a number in a menu).
//
// Option letters and the arguments they take, in the order the letters
// appear (a text argument is a std::string_view; P and D take the text
// already formatted, see text::Format):
//   A  prompt colour (only after p or P), input colour      c  start empty
//   d  starting text        D  starting text (formatted)     e  no echo
//   E  std::uint16_t* exit-key variable                     f  column, row
//   h  history              l  result in lower case          m  EMSI watch
//   n  no newline at the end                                 o  overwrite mode
//   p  prompt               P  prompt (formatted)            r  trim spaces
//   v  character class      w  std::string* carry buffer (word length 20)
//   W  word length (0 = 20), std::string* carry buffer
// An unknown letter is reported as an internal error and skipped.
//
// Invariants:
//  1. The field never holds more than `maximum` characters, whatever arrives:
//     10 000 bytes without RETURN leave the first `maximum` accepted ones.
//  2. Getln leaves `abortKeysOn` as it found it and `outputAborted` cleared.
//  3. With e nothing typed reaches the screen, the line is never stored in
//     the history, and the field's starting copy is zeroed before release;
//     the buffer's storage is reserved up front so editing never leaves a
//     stray copy of its text in freed memory.
//  4. The history keeps 8 lines of at most 79 characters for the whole
//     process; it is never reset between sessions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "kvix/text/format.h"

namespace kvix::parser {

using GetlnArg = std::variant<int, std::string_view, std::uint16_t*, std::string*>;

// The P and D letters take text built with text::Format; prompts reach it
// through this header as well.
using text::Format;

// Returns the length of the line left in `buffer`.
int Getln(std::string& buffer, std::size_t maximum, std::string_view options,
          std::initializer_list<GetlnArg> args = {});

inline constexpr std::size_t kHistorySlots = 8;
inline constexpr std::size_t kHistoryLineLimit = 79;

struct LineHistory {
  std::array<std::string, kHistorySlots> lines;
  std::size_t next = 0;  // the slot the next line goes into
};
LineHistory& ProcessHistory();

// The interactive EMSI login (option m): the request sent to the caller's
// terminal, and the handshake run when the terminal answers with "**".
// Without hooks nothing is sent and a handshake never succeeds.
struct EmsiHooks {
  std::function<void()> sendRequest;
  std::function<bool()> runHandshake;
};
EmsiHooks& ProcessEmsiHooks();

// During a chat (key_wait.h flag), the chat's own keys: 116h ends the chat
// and the input, 117h switches the chat log.
struct ChatHooks {
  std::function<void()> toggleChatLog;
};
ChatHooks& ProcessChatHooks();

// Overwrites the characters with zeros in a way the compiler keeps.
void WipeText(std::string& text);

}  // namespace kvix::parser
