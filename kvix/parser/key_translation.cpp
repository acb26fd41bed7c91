// kvix/parser/key_translation.cpp: the key translation's tables and its state
// machine. The tables are sorted by key character for a binary search.
#include "kvix/parser/key_translation.h"

#include <algorithm>
#include <array>
#include <span>

#include "kvix/parser/key_codes.h"
#include "kvix/terminal/process_output.h"
#include "kvix/terminal/terminal_type.h"

namespace kvix::parser {
namespace {

struct KeyEntry {
  char key;
  int code;
};

// Each list is sorted by key character for the binary search.
constexpr std::array kSingleKeys{
    KeyEntry{'a', kKeyCtrlA},        KeyEntry{'c', kKeyCtrlC},   KeyEntry{'d', kKeyRight},
    KeyEntry{'e', kKeyHistoryOlder}, KeyEntry{'f', kKeyCtrlF},   KeyEntry{'g', kKeyDelete},
    KeyEntry{'h', kKeyBackspace},    KeyEntry{'i', kKeyTab},     KeyEntry{'m', kKeyEnter},
    KeyEntry{'n', kKeyCtrlN},        KeyEntry{'r', kKeyCtrlR},   KeyEntry{'s', kKeyLeft},
    KeyEntry{'t', kKeyCtrlT},        KeyEntry{'v', kKeyInsertMode}, KeyEntry{'x', kKeyHistoryNewer},
    KeyEntry{'y', kKeyDeleteLine},   KeyEntry{'z', kKeyExitZ},
};
// The second key after a prefix is looked up as a small letter, so Ctrl-K followed by d, D or
// Ctrl-D gives kKeyExitEsc.
constexpr std::array kCtrlKKeys{KeyEntry{'d', kKeyExitEsc}, KeyEntry{'r', kKeyRedraw},
                                KeyEntry{'x', kKeyExitZ}};
constexpr std::array kCtrlQKeys{KeyEntry{'c', kKeyCtrlQC}, KeyEntry{'d', kKeyEnd},
                                KeyEntry{'l', kKeyRestore}, KeyEntry{'r', kKeyCtrlQR},
                                KeyEntry{'s', kKeyHome},   KeyEntry{'y', kKeyDeleteToEnd}};
constexpr std::array kCtrlOKeys{KeyEntry{'i', kKeyCtrlOI}};
// The lists for ESC [ and ESC O are searched with the case as received. Capitals sort before small
// letters, so 'S' must stand before 'w'.
constexpr std::array kBracketKeys{KeyEntry{'A', kKeyHistoryOlder}, KeyEntry{'B', kKeyHistoryNewer},
                                  KeyEntry{'C', kKeyRight},        KeyEntry{'D', kKeyLeft},
                                  KeyEntry{'H', kKeyHome},         KeyEntry{'K', kKeyEnd}};
constexpr std::array kLetterOKeys{KeyEntry{'P', kKeyChatEnd}, KeyEntry{'Q', kKeyChatLog},
                                  KeyEntry{'R', kKeyF3},      KeyEntry{'S', kKeyF4},
                                  KeyEntry{'w', kKeyF3},      KeyEntry{'x', kKeyF4}};

constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kCtrlK = 11;
constexpr std::uint8_t kCtrlO = 15;
constexpr std::uint8_t kCtrlQ = 17;
constexpr std::uint8_t kDel = 127;

// lower_bound finds the first entry not below the key, so equality must still be checked: 'b'
// lands on 'c' in kSingleKeys and gives kKeyNone. The unsigned casts keep the order right where
// char is signed.
int Lookup(std::span<const KeyEntry> list, unsigned key) {
  const auto it = std::lower_bound(list.begin(), list.end(), key, [](const KeyEntry& e, unsigned k) {
    return static_cast<unsigned char>(e.key) < k;
  });
  return it != list.end() && static_cast<unsigned char>(it->key) == key ? it->code : kKeyNone;
}

// The default covers Ctrl-O, the one other value that prefix_ is given.
std::span<const KeyEntry> PrefixList(std::uint8_t prefix) {
  switch (prefix) {
    case kCtrlK: return kCtrlKKeys;
    case kCtrlQ: return kCtrlQKeys;
    default: return kCtrlOKeys;
  }
}

}  // namespace

// Takes one byte per call and keeps unfinished sequences in the members. A prefix and an escape
// are never pending together, since each is started only when neither is open.
int KeyTranslator::Translate(std::uint8_t c, bool delIsBackspace, const terminal::CharTables& tables,
                             bool fromConsole) {
  if (c < 0x80) utf8_.Reset();  // a broken sequence is dropped, the byte taken as itself
  return c < 32 ? TranslateControl(c) : TranslatePrintable(c, delIsBackspace, tables, fromConsole);
}

int KeyTranslator::TranslateControl(std::uint8_t c) {
  // A control character stands for its letter: Ctrl-D after Ctrl-K is "d".
  const unsigned letter = c + 96u;
  // A pending prefix takes the next key whatever it is: Enter after Ctrl-K becomes 'm', is not in
  // the list, and yields kKeyNone.
  if (prefix_ != 0) {
    const int code = Lookup(PrefixList(prefix_), letter);
    prefix_ = 0;
    return code;
  }
  if (escape_) {
    // Must be worked out before the flags are cleared. Only ESC directly after ESC counts; after
    // ESC [ it just ends the sequence.
    const bool doubleEsc = c == kEsc && !bracket_ && !letterO_;
    escape_ = bracket_ = letterO_ = false;
    return doubleEsc ? kKeyExitEsc : kKeyNone;
  }
  if (c == kEsc) {
    escape_ = true;
    bracket_ = letterO_ = false;
    return kKeyNone;
  }
  if (c == kCtrlK || c == kCtrlQ || c == kCtrlO) {
    prefix_ = c;
    return kKeyNone;
  }
  // Enter is 13, and 13 + 96 is 'm', which the list maps to kKeyEnter. Unlisted control characters
  // give kKeyNone.
  return Lookup(kSingleKeys, letter);
}

int KeyTranslator::TranslatePrintable(std::uint8_t c, bool delIsBackspace,
                                      const terminal::CharTables& tables, bool fromConsole) {
  if (prefix_ != 0) {
    const int code = Lookup(PrefixList(prefix_), tables.LowerTable[c]);
    prefix_ = 0;
    return code;
  }
  if (escape_ && !bracket_ && !letterO_) {
    if (c == '[') {
      bracket_ = true;
      return kKeyNone;
    }
    if (c == 'O') {
      letterO_ = true;
      return kKeyNone;
    }
    // ESC before any other character is dropped and the character itself is delivered.
    escape_ = false;
    return tables.inTable[c];
  }
  if (escape_) {
    // Saved first, because the flags are cleared before the list is chosen. One byte completes the
    // sequence, known or not: ESC [ A gives kKeyHistoryOlder.
    const bool bracket = bracket_;
    escape_ = bracket_ = letterO_ = false;
    return Lookup(bracket ? std::span<const KeyEntry>(kBracketKeys) : kLetterOKeys, c);
  }
  // DEL is 127, so it passes the control character test and has to be caught here, before the
  // table would turn it into a character.
  if (c == kDel) return delIsBackspace ? kKeyBackspace : kKeyDelete;
  if (c >= 0x80 && tables.currentCharset == terminal::kCharsetUtf8) {
    if (fromConsole) return c;
    // A multi-byte character gives kKeyNone until its last byte arrives, so the caller simply
    // waits for more.
    const int decoded = utf8_.Feed(c);
    return decoded == terminal::Utf8Decoder::kPending ? kKeyNone : decoded;
  }
  return tables.inTable[c];
}

// One translator serves the process, so a prefix read in one call is still pending in the next.
KeyTranslator& ProcessKeyTranslator() {
  static KeyTranslator translator;
  return translator;
}

int TranslateKey(std::uint8_t c, bool fromConsole) {
  const auto& output = terminal::ProcessOutput();
  // The flag is negative: when the bit is clear, DEL acts as backspace. It is read for each key,
  // so a changed terminal setting applies at once.
  const bool delIsBackspace = (output.Terminal().TermFlags & terminal::kTermDelNotBackspace) == 0;
  return ProcessKeyTranslator().Translate(c, delIsBackspace, terminal::ProcessCharTables(), fromConsole);
}

}  // namespace kvix::parser
