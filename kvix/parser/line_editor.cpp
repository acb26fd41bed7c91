// kvix/parser/line_editor.cpp: the line editor behind every prompt. The option
// letters are read once into one options record before a key is taken, and
// the field never grows past its maximum whatever the caller sends.
#include "kvix/parser/line_editor.h"

#include <algorithm>
#include <cassert>
#include <optional>
#include <span>
#include <utility>

#include "common/fatal_report.h"
#include "kvix/parser/key_codes.h"
#include "kvix/parser/key_wait.h"
#include "kvix/text/char_class.h"
#include "kvix/text/text_trim.h"
#include "kvix/terminal/process_output.h"

namespace kvix::parser {
namespace {

namespace term = kvix::terminal;

constexpr std::size_t kDefaultWordLength = 20;
constexpr int kBadFlagLine = 397;

bool IsBreakChar(char c) { return c == ' ' || c == '-' || c == ',' || c == '.'; }

// Defaults stand for letters that are not given. Texts are copied in, but exitKey and carry point
// at the caller's own variables, which must live until Getln returns.
struct Options {
  int promptSlot = term::kSlotPrompt;
  int inputSlot = term::kSlotValue;
  bool clear = false;
  std::optional<std::string> start;
  bool noEcho = false;
  std::uint16_t* exitKey = nullptr;
  std::optional<std::pair<int, int>> field;
  bool history = false;
  bool lower = false;
  bool emsi = false;
  bool noNewline = false;
  bool overwrite = false;
  std::optional<std::string> prompt;
  bool trim = false;
  std::optional<std::string> charClass;
  std::string* carry = nullptr;
  std::size_t wordLength = kDefaultWordLength;
};

// Takes the arguments in order; a missing or mistyped argument is our own bug.
class ArgReader {
 public:
  ArgReader(const GetlnArg* begin, const GetlnArg* end) : it_(begin), end_(end) {}
  template <typename T>
  T Take() {
    assert(it_ != end_ && "Getln: an option letter lacks its argument");
    assert(std::holds_alternative<T>(*it_) && "Getln: an argument of the wrong kind");
    return std::get<T>(*it_++);
  }

 private:
  const GetlnArg* it_;
  const GetlnArg* end_;
};

// Letters and arguments advance together from left to right: in "hcPr" only P takes an argument,
// so the list holds one text. Reordering the letters means reordering the arguments.
Options ReadOptions(std::string_view letters, std::initializer_list<GetlnArg> args) {
  Options o;
  ArgReader in(args.begin(), args.end());
  for (char letter : letters) {
    switch (letter) {
      case 'A':
        // Depends on the prompt letter having been read already: "pA" takes a text and two
        // colours, while in "Ap" the A takes a single colour.
        if (o.prompt) o.promptSlot = in.Take<int>();
        o.inputSlot = in.Take<int>();
        break;
      case 'c': o.clear = true; break;
      case 'd':
      case 'D': o.start = std::string(in.Take<std::string_view>()); break;
      case 'e': o.noEcho = true; break;
      case 'E': o.exitKey = in.Take<std::uint16_t*>(); break;
      case 'f': {
        const int column = in.Take<int>();
        o.field = std::pair{column, in.Take<int>()};
        break;
      }
      case 'h': o.history = true; break;
      case 'l': o.lower = true; break;
      case 'm': o.emsi = true; break;
      case 'n': o.noNewline = true; break;
      case 'o': o.overwrite = true; break;
      case 'p':
      case 'P': o.prompt = std::string(in.Take<std::string_view>()); break;
      case 'r': o.trim = true; break;
      case 'v': o.charClass = std::string(in.Take<std::string_view>()); break;
      case 'w': o.carry = in.Take<std::string*>(); break;
      case 'W': {
        const int length = in.Take<int>();
        // Zero and negative lengths are caught before the cast, which would make a negative one
        // enormous.
        o.wordLength = length <= 0 ? kDefaultWordLength : static_cast<std::size_t>(length);
        o.carry = in.Take<std::string*>();
        break;
      }
      default:
        common::ReportInternalError("Getln", std::string("Bad flag type: ") + letter, "input",
                                    kBadFlagLine);
    }
  }
  return o;
}

// One object serves one Getln call: Run calls Start, feeds each key to Typed until it returns
// true, then calls Finish. The caller's string is edited in place. Between keys p_ lies within
// 0..buf_.size(), and with echo on the screen cursor stands at p_, so every edit has to move text,
// p_ and cursor together.
class LineEditor {
 public:
  // insert_ reads o_, not the moved-from parameter, so it must stay declared after o_.
  LineEditor(std::string& buffer, std::size_t maximum, Options options)
      : buf_(buffer), n_(maximum), o_(std::move(options)), insert_(!o_.overwrite) {}

  int Run();

 private:
  void Start();
  void Finish();
  void Show(std::string_view text);
  void ShowPrompt();
  void EraseShown();
  void ReplaceLine(const std::string& text, std::size_t cursor);
  bool Typed(int key);  // true when the input ends
  bool TypedChar(std::uint8_t c);
  bool WrapAt(std::uint8_t c);
  void Backspace();
  void DeleteAtCursor();
  void StepHistory(bool older);
  void CompleteFromHistory();
  void Redraw();
  bool StartEmsi();
  void Colour(int slot) {
    if (!chat_) term::SetColour(slot);
  }

  std::string& buf_;
  const std::size_t n_;
  Options o_;
  bool insert_;
  bool chat_ = false;
  bool lastWasStar_ = false;
  std::size_t p_ = 0;
  std::size_t historySteps_ = 0;  // how far back from the newest slot the line shows
  // The starting text after cutting to the maximum, which kKeyRestore brings back.
  std::string restore_;
  int savedColour_ = 0;
};

void LineEditor::Show(std::string_view text) {
  if (o_.noEcho || text.empty()) return;
  term::OutBuf(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void LineEditor::ShowPrompt() {
  if (!o_.prompt || chat_) return;
  term::SetColour(o_.promptSlot);
  term::OutStr(*o_.prompt);
  term::SetColour(o_.inputSlot);
}

void LineEditor::Start() {
  // Copied once, so a chat that begins while this line is being edited does not change how it is
  // shown.
  chat_ = ProcessKeyWait().Flags().chatActive;
  if (o_.noEcho) buf_.reserve(std::max(n_, kHistoryLineLimit) + 1);
  if (o_.clear) buf_.clear();
  if (o_.start) buf_ = *o_.start;
  // Word wrap wins over both c and the starting text. The carry is emptied once used, so that it
  // holds something afterwards only if WrapAt moved text on.
  if (o_.carry != nullptr && !o_.carry->empty()) {
    buf_ = *o_.carry;
    o_.carry->clear();
  }
  if (buf_.size() > n_) buf_.resize(n_);
  restore_ = buf_;
  // Stays 0 when RETURN ends the input, which lets the caller tell it from an exit key.
  if (o_.exitKey != nullptr) *o_.exitKey = 0;
  if (o_.field) term::GotoXY(o_.field->first, o_.field->second);
  // Must be read before the prompt and input colours are set, since Finish goes back to it.
  savedColour_ = term::CurrentColour();
  if (o_.emsi && ProcessEmsiHooks().sendRequest) ProcessEmsiHooks().sendRequest();
  if (!chat_) {
    if (o_.prompt) ShowPrompt();
    else term::SetColour(o_.inputSlot);
  }
  p_ = buf_.size();
  Show(buf_);
}

// Works from the old p_ and buf_, so it has to run before either changes: with 10 characters and
// the cursor at 4 it goes 4 left and clears 10.
void LineEditor::EraseShown() {
  if (o_.noEcho) return;
  term::CursorLeft(static_cast<int>(p_));
  term::ClearEol(static_cast<int>(buf_.size()));
}

void LineEditor::ReplaceLine(const std::string& text, std::size_t cursor) {
  EraseShown();
  buf_ = text.substr(0, n_);
  Show(buf_);
  // A cursor past the end is clamped, so callers pass n_ to mean the end of the line. For 12
  // characters and cursor 5 the screen cursor then goes back 7.
  p_ = std::min(cursor, buf_.size());
  if (!o_.noEcho) term::CursorLeft(static_cast<int>(buf_.size() - p_));
}

// Reached with a full field and the cursor at its end. If "the quick-bro" fills the field and "w"
// is typed, the search back stops at the hyphen, "the quick-" stays and "brow" is carried. A space
// just ends the line and carries nothing.
bool LineEditor::WrapAt(std::uint8_t c) {
  // The input ends here; the last word moves on to the next line.
  if (c == ' ') return true;
  std::size_t end = buf_.size();
  // Punctuation travels with its word: a "-" typed after a full "one two-" skips the trailing
  // hyphen, finds the space and carries "two--". Without the skip only the new "-" would move.
  if (IsBreakChar(static_cast<char>(c)))
    while (end > 0 && IsBreakChar(buf_[end - 1])) --end;
  // Bounds the search: with 79 characters and word length 20, only the last 20 are looked at. If
  // they hold no break, the word is split and just the new character is carried.
  const std::size_t limit = end > o_.wordLength ? end - o_.wordLength : 0;
  std::size_t wordStart = std::string::npos;
  for (std::size_t i = end; i > limit; --i) {
    if (IsBreakChar(buf_[i - 1])) {
      wordStart = i;
      break;
    }
  }
  std::string carried;
  if (wordStart != std::string::npos && wordStart < buf_.size()) {
    carried = buf_.substr(wordStart);
    for (std::size_t i = 0; i < carried.size() && !o_.noEcho; ++i) term::OutStr("\b \b");
    buf_.resize(wordStart);
    p_ = buf_.size();
  }
  carried.push_back(static_cast<char>(c));
  *o_.carry = carried;
  return true;
}

bool LineEditor::TypedChar(std::uint8_t c) {
  if (o_.emsi) {
    // Both tests are needed: the previous key was a star, and it really was stored at the cursor,
    // not refused by the character class or a full field.
    const bool second = c == '*' && lastWasStar_;
    lastWasStar_ = c == '*';
    if (second && p_ > 0 && buf_[p_ - 1] == '*') return StartEmsi();
  }
  if (o_.charClass && !text::InClass(static_cast<char>(c), *o_.charClass)) return false;
  // Overwriting inside the line needs no new place, so a full "hello" still accepts a character at
  // position 2 in overwrite mode but refuses it in insert mode.
  const bool room = buf_.size() < n_ || (!insert_ && p_ < buf_.size());
  // With no room the character is dropped and input goes on, unless there is a carry buffer and
  // the cursor is at the end.
  if (!room) return o_.carry != nullptr && p_ == n_ && WrapAt(c);
  const char ch = static_cast<char>(c);
  if (!insert_ && p_ < buf_.size()) {
    buf_[p_++] = ch;
    if (!o_.noEcho) term::OutChar(c);
    return false;
  }
  buf_.insert(buf_.begin() + static_cast<std::ptrdiff_t>(p_), ch);
  ++p_;
  if (o_.noEcho) return false;
  if (p_ == buf_.size()) {
    term::OutChar(c);
  } else {
    const std::string_view rest = std::string_view(buf_).substr(p_);
    term::InsertChar(c, rest, static_cast<int>(rest.size()));
  }
  return false;
}

// Needs p_ > 0, which Typed checks first; pop_back on an empty string would be undefined.
void LineEditor::Backspace() {
  if (p_ == buf_.size()) {
    buf_.pop_back();
    --p_;
    if (!o_.noEcho) term::OutStr("\b \b");
    return;
  }
  --p_;
  if (!o_.noEcho) term::CursorLeft(1);
  if (insert_) {
    buf_.erase(p_, 1);
    if (o_.noEcho) return;
    const std::string_view rest = std::string_view(buf_).substr(p_);
    term::DeleteChar(rest, static_cast<int>(rest.size()));
    return;
  }
  // Overwrite mode blanks the character and keeps the rest in place: "abcd" with the cursor at 2
  // becomes "a cd" with the cursor at 1.
  buf_[p_] = ' ';
  if (o_.noEcho) return;
  term::OutChar(' ');
  term::CursorLeft(1);
}

// Closes the gap in both modes, unlike Backspace.
void LineEditor::DeleteAtCursor() {
  if (p_ >= buf_.size()) return;
  buf_.erase(p_, 1);
  if (o_.noEcho) return;
  const std::string_view rest = std::string_view(buf_).substr(p_);
  term::DeleteChar(rest, static_cast<int>(rest.size()));
}

// Slot of the history entry `steps` back from the newest (1 = newest).
std::size_t SlotBack(std::size_t steps) {
  const LineHistory& h = ProcessHistory();
  // Adding kHistorySlots before subtracting keeps the unsigned value from going below zero: with
  // next = 2, one step back is slot 1 and three steps back is slot 7. Eight steps give the slot
  // that is written next, the oldest line.
  return (h.next + kHistorySlots - steps % kHistorySlots) % kHistorySlots;
}

void LineEditor::StepHistory(bool older) {
  const LineHistory& h = ProcessHistory();
  if (older) {
    // Empty slots are passed over; when nothing older is left, the line and the step count stay as
    // they are.
    for (std::size_t s = historySteps_ + 1; s <= kHistorySlots; ++s) {
      if (h.lines[SlotBack(s)].empty()) continue;
      historySteps_ = s;
      ReplaceLine(h.lines[SlotBack(s)], n_);
      return;
    }
    return;
  }
  // The test comes before the decrement, so from step 3 this tries 2 and then 1. At 1 or 0 it does
  // nothing, and text typed before the history was opened does not come back.
  for (std::size_t s = historySteps_; s-- > 1;) {
    if (h.lines[SlotBack(s)].empty()) continue;
    historySteps_ = s;
    ReplaceLine(h.lines[SlotBack(s)], n_);
    return;
  }
}

// Compares through the lower-case table, so case is ignored. A count of 0 matches any line, which
// lets Tab at the start of the field walk through the whole history.
bool SamePrefix(std::string_view a, std::string_view b, std::size_t count) {
  if (a.size() < count || b.size() < count) return false;
  const auto& lower = term::ProcessCharTables().LowerTable;
  for (std::size_t i = 0; i < count; ++i)
    if (lower[static_cast<std::uint8_t>(a[i])] != lower[static_cast<std::uint8_t>(b[i])]) return false;
  return true;
}

void LineEditor::CompleteFromHistory() {
  const LineHistory& h = ProcessHistory();
  // Starts one step beyond the line shown and wraps round all slots. ReplaceLine keeps the cursor
  // where it was, so the prefix stays the same and a repeated Tab finds the next older match.
  for (std::size_t k = 1; k <= kHistorySlots; ++k) {
    const std::size_t s = historySteps_ + k;
    const std::string& entry = h.lines[SlotBack(s)];
    if (entry.empty() || !SamePrefix(entry, buf_, p_)) continue;
    // Folds the step count back into 1..8: 8 stays 8 and 9 becomes 1.
    historySteps_ = (s - 1) % kHistorySlots + 1;
    ReplaceLine(entry, p_);
    return;
  }
}

// Without a fixed field the prompt moves to a new line, below whatever was printed meanwhile, such
// as a clock warning. Text and cursor position are kept.
void LineEditor::Redraw() {
  if (o_.field) term::GotoXY(o_.field->first, o_.field->second);
  else term::OutNewline();
  if (o_.emsi && ProcessEmsiHooks().sendRequest) ProcessEmsiHooks().sendRequest();
  ShowPrompt();
  Show(buf_);
  if (!o_.noEcho) term::CursorLeft(static_cast<int>(buf_.size() - p_));
}

bool LineEditor::StartEmsi() {
  term::OutStr("\b \b");
  buf_.clear();
  p_ = 0;
  // Success ends the input with an empty line, so Getln returns 0.
  if (ProcessEmsiHooks().runHandshake && ProcessEmsiHooks().runHandshake()) return true;
  // Cleared before Redraw, which would otherwise send the request again; later stars are then
  // ordinary text.
  o_.emsi = false;
  Redraw();
  return false;
}

bool LineEditor::Typed(int key) {
  const bool fromConsole = ProcessKeyWait().LastSource() == KeySource::kConsole;
  if (chat_) term::SetColour(fromConsole ? term::kSlotNormal : term::kSlotHighlight);
  if (key == kKeyEnter) return true;
  if (key >= 32 && key < 0x100) return TypedChar(static_cast<std::uint8_t>(key));
  // An editing key between two stars breaks the pair.
  if (o_.emsi) lastWasStar_ = false;
  switch (key) {
    case kKeyBackspace:
      // At the start of the field there is nothing to delete, so Backspace leaves the field if the
      // caller gave an exit-key variable and is ignored otherwise.
      if (p_ == 0) {
        if (o_.exitKey == nullptr) return false;
        *o_.exitKey = static_cast<std::uint16_t>(key);
        return true;
      }
      Backspace();
      return false;
    case kKeyDelete: DeleteAtCursor(); return false;
    case kKeyDeleteToEnd:
      // The screen is cleared first because the number of cells comes from the old length.
      if (!o_.noEcho) term::ClearEol(static_cast<int>(buf_.size() - p_));
      buf_.resize(p_);
      return false;
    case kKeyDeleteLine: ReplaceLine("", 0); return false;
    case kKeyHome:
      if (!o_.noEcho) term::CursorLeft(static_cast<int>(p_));
      p_ = 0;
      return false;
    case kKeyEnd:
      if (!o_.noEcho) term::CursorRight(std::string_view(buf_).substr(p_), static_cast<int>(buf_.size() - p_));
      p_ = buf_.size();
      return false;
    case kKeyLeft:
      if (p_ == 0) return false;
      --p_;
      if (!o_.noEcho) term::CursorLeft(1);
      return false;
    case kKeyRight:
      if (p_ >= buf_.size()) return false;
      if (!o_.noEcho) term::CursorRight(std::string_view(buf_).substr(p_), 1);
      ++p_;
      return false;
    case kKeyHistoryOlder:
    case kKeyHistoryNewer:
      if (o_.history) StepHistory(key == kKeyHistoryOlder);
      return false;
    case kKeyTab:
      if (o_.history) CompleteFromHistory();
      return false;
    case kKeyInsertMode: insert_ = !insert_; return false;
    case kKeyRedraw: Redraw(); return false;
    // The text typed so far stays in the buffer, and Finish treats it as after RETURN.
    case kKeyExitZ:
    case kKeyExitEsc:
      if (o_.exitKey == nullptr) return false;
      *o_.exitKey = static_cast<std::uint16_t>(key);
      return true;
    case kKeyRestore: ReplaceLine(restore_, restore_.size()); return false;
    case kKeyChatEnd:
      // Only the console can end the chat. Clearing the shared flag makes the next Getln an
      // ordinary prompt.
      if (!chat_ || !fromConsole) return false;
      ProcessKeyWait().Flags().chatActive = false;
      return true;
    case kKeyChatLog:
      if (chat_ && fromConsole && ProcessChatHooks().toggleChatLog) ProcessChatHooks().toggleChatLog();
      return false;
    default: return false;
  }
}

void StoreInHistory(const std::string& line) {
  LineHistory& h = ProcessHistory();
  // Cut before comparing, since stored lines are cut too: a 90-character line entered twice in a
  // row is kept once. Only the newest entry is compared, so an older duplicate is stored again.
  const std::string entry = line.substr(0, kHistoryLineLimit);
  if (h.lines[SlotBack(1)] == entry) return;
  h.lines[h.next] = entry;
  h.next = (h.next + 1) % kHistorySlots;
}

// Lower case and trimming come before the history, which therefore stores the line as the caller
// receives it.
void LineEditor::Finish() {
  if (o_.noEcho) WipeText(restore_);
  if (o_.lower)
    for (char& c : buf_) c = static_cast<char>(term::ProcessCharTables().LowerTable[static_cast<std::uint8_t>(c)]);
  if (o_.trim) text::Trim(buf_);
  if (!o_.noNewline) term::OutNewline();
  term::SetColour(savedColour_);
  if (o_.history && !o_.noEcho && !buf_.empty()) StoreInHistory(buf_);
}

int LineEditor::Run() {
  Start();
  while (!Typed(GetKey())) {
  }
  Finish();
  // Taken after Finish, because trimming can shorten the line.
  return static_cast<int>(buf_.size());
}

}  // namespace

int Getln(std::string& buffer, std::size_t maximum, std::string_view options,
          std::initializer_list<GetlnArg> args) {
  term::Output& out = term::ProcessOutput();
  const bool abortKeys = out.State().abortKeysOn;
  // With abort keys on, TakeArrivedKey would answer a console Ctrl-C with kKeyNone and mark the
  // output aborted, so the editor would not get it as a key.
  if (abortKeys) out.SetAbortKeys(false);
  const int length = LineEditor(buffer, maximum, ReadOptions(options, args)).Run();
  if (abortKeys) out.SetAbortKeys(true);
  out.State().outputAborted = false;
  return length;
}

LineHistory& ProcessHistory() {
  static LineHistory history;
  return history;
}

EmsiHooks& ProcessEmsiHooks() {
  static EmsiHooks hooks;
  return hooks;
}

ChatHooks& ProcessChatHooks() {
  static ChatHooks hooks;
  return hooks;
}

void WipeText(std::string& text) {
  // Writes through a volatile pointer may not be optimised away. They come before clear(), which
  // resets the size the loop counts to.
  volatile char* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

}  // namespace kvix::parser
