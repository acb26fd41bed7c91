// kvix/parser/key_translation.h: bytes from the caller's terminal (and plain
// console characters) turned into the editing key codes of key_codes.h.
//
// State between calls: an ESC seen, "[" or "O" after it, and a pending prefix
// key (Ctrl-K, Ctrl-Q or Ctrl-O). Invariants:
//  1. A prefix is pending for exactly one further byte, whatever that byte is.
//  2. After any byte that completes, breaks or ends an escape sequence all
//     three escape flags are clear, so a sequence cut in half never swallows
//     more than the byte that broke it.
//  3. A result below 256 is either 9, 13 or an internal character that the
//     input table accepts, or for a "UTF-8" caller the character a UTF-8
//     sequence decodes to (never a control character).
//  4. A "UTF-8" caller's sequence is decoded only from line bytes; console
//     keys are CP437 already.
#pragma once

#include <cstdint>

#include "kvix/terminal/char_tables.h"
#include "kvix/terminal/utf8_charset.h"

namespace kvix::parser {

class KeyTranslator {
 public:
  // `delIsBackspace`: the user's "DEL = BS" setting; `fromConsole`: the byte
  // is a console key, not a byte from the line.
  int Translate(std::uint8_t c, bool delIsBackspace, const terminal::CharTables& tables,
                bool fromConsole = false);
  void Reset() { *this = KeyTranslator{}; }

 private:
  int TranslateControl(std::uint8_t c);
  int TranslatePrintable(std::uint8_t c, bool delIsBackspace, const terminal::CharTables& tables,
                         bool fromConsole);

  terminal::Utf8Decoder utf8_;  // a "UTF-8" caller's character in the middle
  bool escape_ = false;
  bool bracket_ = false;
  bool letterO_ = false;
  std::uint8_t prefix_ = 0;  // 0, 11 (Ctrl-K), 17 (Ctrl-Q) or 15 (Ctrl-O)
};

// The process's translator, kept for the whole run like the history.
KeyTranslator& ProcessKeyTranslator();

// Translates through the process's tables with the session user's DEL setting.
int TranslateKey(std::uint8_t c, bool fromConsole = false);

}  // namespace kvix::parser
