// kvix/parser/argument_slots.cpp: getArg, the slot reader behind every
// command's arguments.
//
// The source of a slot is the unread rest of argBuffer, or the reply when
// the user was asked; parts are separated by commas and trimmed. A failing
// slot leaves the targets of later slots untouched.
#include <array>
#include <charconv>
#include <optional>
#include <string>

#include "common/fatal_report.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/ask_reply.h"
#include "kvix/parser/word_match.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/program_settings.h"
#include "kvix/text/text_trim.h"
#include "kvix/terminal/char_tables.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::parser {

using namespace platform::cp437_literals;

namespace {

// Turns a command's argument text into typed values written through the caller's pointers. The
// format string is first compiled into an array of slots, then the slots are filled from left to
// right out of one source string with a moving read position. Before each slot the reader decides
// whether the user must be asked; a reply replaces the source and restarts the position. A reader
// serves one call, parsing before filling, since its slot count is never reset.
inline constexpr std::size_t kMaxSlots = 6;

enum class SlotType { kObject, kText, kNumber, kString };

// Only one of the output pointers is used: text for kString, number for the other types. Parse
// checks that the right one is set, so the Fill methods write through it untested.
struct Slot {
  SlotType type = SlotType::kObject;
  unsigned kinds = 0;
  bool optional = false;
  const char* promptName = "";
  int* number = nullptr;
  std::string* text = nullptr;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct LetterInfo {
  SlotType type;
  unsigned kinds;
  const char* promptName;
};

std::optional<LetterInfo> InfoOf(char lower) {
  switch (lower) {
    case 'u': return LetterInfo{SlotType::kObject, kObjUser, "användare"_cp437};
    case 'm': return LetterInfo{SlotType::kObject, kObjMailbox, "brevlåda"_cp437};
    case 'c': return LetterInfo{SlotType::kObject, kObjConference, "möte"_cp437};
    case 'a': return LetterInfo{SlotType::kObject, kObjMailbox | kObjConference, "möte"_cp437};
    case 'b': return LetterInfo{SlotType::kObject, kObjUser | kObjConference, "användare"_cp437};
    case 'l': return LetterInfo{SlotType::kText, 0, "textnummer"};
    case 'i': return LetterInfo{SlotType::kNumber, 0, ""};
    case 's': return LetterInfo{SlotType::kString, 0, ""};
    default: return std::nullopt;
  }
}

}  // namespace

class ArgReader {
 public:
  bool Parse(std::string_view format, std::initializer_list<ArgRef> targets);
  bool Fill();

 private:
  std::string Rest() const { return std::string(text::TrimmedView(std::string_view(source_).substr(pos_))); }
  std::string PeekPart() const;
  std::string TakePart();
  bool NeedsAsking(std::size_t i) const;
  bool Ask(std::size_t i);
  bool FillObject(const Slot& s);
  bool FillText(const Slot& s, bool moreSlots);
  bool FillNumber(const Slot& s);
  bool FillString(const Slot& s);

  std::array<Slot, kMaxSlots> slots_{};
  std::size_t count_ = 0;
  std::string source_;
  std::size_t pos_ = 0;
  bool asked_ = false;
  // The start value is no valid slot index, so nothing counts as covered before the first
  // question.
  std::size_t coveredByReply_ = kMaxSlots;  // a slot whose source the last reply already is
};

bool ArgReader::Parse(std::string_view format, std::initializer_list<ArgRef> targets) {
  auto target = targets.begin();
  const char* nextName = nullptr;
  for (char letter : format) {
    const bool optional = letter >= 'A' && letter <= 'Z';
    const char lower = optional ? static_cast<char>(letter - 'A' + 'a') : letter;
    // A name uses up a target but no slot, so it does not count towards the limit; it waits for
    // the next slot letter and is cleared there.
    if (lower == 'p') {
      if (target == targets.end()) return false;
      nextName = (target++)->promptName_;
      continue;
    }
    const std::optional<LetterInfo> info = InfoOf(lower);
    if (!info) {
      common::ReportInternalError("getArg", "Bad flag", "parser", 797);
      return false;
    }
    if (count_ == kMaxSlots) {
      common::ReportInternalError("getArg", "Too many flags", "parser", 727);
      return false;
    }
    if (target == targets.end()) return false;
    const ArgRef& ref = *target++;
    Slot& s = slots_[count_++];
    s = Slot{info->type, info->kinds, optional, nextName ? nextName : info->promptName,
             ref.number_, ref.text_};
    nextName = nullptr;
    const bool wantsText = s.type == SlotType::kString;
    if (wantsText ? s.text == nullptr : s.number == nullptr) return false;
  }
  return true;
}

std::string ArgReader::PeekPart() const {
  std::string part;
  NextWord(source_, pos_, part, true);
  return std::string(text::TrimmedView(part));
}

std::string ArgReader::TakePart() {
  std::string part;
  pos_ = NextWord(source_, pos_, part, true);
  return std::string(text::TrimmedView(part));
}

// An optional slot is still asked for when a required one follows, because one question covers
// both. Testing for the last slot first keeps slots_[i + 1] within the filled slots.
bool ArgReader::NeedsAsking(std::size_t i) const {
  if (i == coveredByReply_) return false;
  if (!Rest().empty()) return false;
  const Slot& s = slots_[i];
  const bool last = i + 1 == count_;
  return !(s.optional && (last || slots_[i + 1].optional));
}

// The prompt brackets what may be left out: "um" gives "Användare, brevlåda: " and "Um" gives
// "(Användare,) brevlåda: ". An empty reply returns false, which ends the whole call.
bool ArgReader::Ask(std::size_t i) {
  const Slot& s = slots_[i];
  std::string first = s.promptName;
  if (!first.empty()) first[0] = static_cast<char>(terminal::ToUpper(static_cast<std::uint8_t>(first[0])));
  std::string prompt;
  if (i + 1 < count_) {
    const Slot& next = slots_[i + 1];
    if (s.optional) prompt = "(" + first + ",) " + next.promptName;
    else if (next.optional) prompt = first + " (," + next.promptName + ")";
    else prompt = first + ", " + next.promptName;
    // Without this the next slot would be asked for again when the reply held only one part. A
    // third slot is not covered and may cause a second question.
    coveredByReply_ = i + 1;
  } else {
    prompt = first;
  }
  prompt += ": ";
  source_ = AskReply(prompt, 79, "cP");
  pos_ = 0;
  asked_ = true;
  return !source_.empty();
}

bool ArgReader::FillObject(const Slot& s) {
  const std::string rest = Rest();
  // A leading digit stays unread for a later slot: with "Ul" and "123" the user becomes -1 and the
  // text slot reads 123. "#12" does not start with a digit, so it is looked up as an object.
  if (s.optional && (rest.empty() || IsDigit(rest.front()))) {
    *s.number = -1;
    return true;
  }
  const std::string part = TakePart();
  if (part.empty()) {
    if (!s.optional) return false;
    *s.number = -1;
    return true;
  }
  const int found = getObj(part, s.kinds, kLookupInteractive);
  if (found < 0) return false;
  *s.number = found;
  return true;
}

bool ArgReader::FillText(const Slot& s, bool moreSlots) {
  const std::string part = PeekPart();
  // A part that is not a number stays unread and the current text is used: with "Ls" and "hej" the
  // string slot still gets "hej". Keywords therefore reach ReadTextNumber only from a required or
  // last slot.
  if (s.optional && moreSlots && (part.empty() || !IsDigit(part.front()))) {
    const std::int32_t current = board::Reading().currentText;
    if (current == board::kNoText) {
      terminal::OutErrPrintf("%s", "Du måste läsa en text först.\n"_cp437);
      return false;
    }
    *s.number = current;
    return true;
  }
  const int index = ReadTextNumber(false, TakePart());
  if (index < 0 && !s.optional) return false;
  *s.number = index;
  return true;
}

bool ArgReader::FillNumber(const Slot& s) {
  const std::string rest = Rest();
  if (s.optional && (rest.empty() || !IsDigit(rest.front()))) {
    *s.number = -1;
    return true;
  }
  const std::string part = TakePart();
  if (part.empty()) {
    terminal::OutLine("Felaktiga parametrar!");
    return false;
  }
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // The whole part must be digits and fit in 16 bits: "12a" stops before the end and 65536 is too
  // large, so both are refused.
  if (ec != std::errc{} || end != part.data() + part.size() || value > 0xFFFF) {
    terminal::OutErrPrintf("%s", "Felaktigt värde.\n"_cp437);
    return false;
  }
  *s.number = static_cast<int>(value);
  return true;
}

// Takes everything left, commas included, so a slot after this one finds the source used up.
bool ArgReader::FillString(const Slot& s) {
  *s.text = Rest();
  pos_ = source_.size();
  return !(s.text->empty() && !s.optional);
}

bool ArgReader::Fill() {
  source_ = board::Program().argBuffer;
  pos_ = 0;
  for (std::size_t i = 0; i < count_; ++i) {
    if (NeedsAsking(i) && !Ask(i)) return false;
    const Slot& s = slots_[i];
    bool ok = false;
    switch (s.type) {
      case SlotType::kObject: ok = FillObject(s); break;
      case SlotType::kText: ok = FillText(s, i + 1 < count_); break;
      case SlotType::kNumber: ok = FillNumber(s); break;
      case SlotType::kString: ok = FillString(s); break;
    }
    if (!ok) return false;
  }
  // Leftover text is refused only after the targets have been written, so their values count only
  // when the result is true.
  if (!Rest().empty()) {
    terminal::OutErrPrintf("%s", "Felaktiga parametrar.\n");
    return false;
  }
  if (asked_) terminal::OutNewline();
  return true;
}

bool getArg(std::string_view format, std::initializer_list<ArgRef> targets) {
  // Without slots argBuffer is not looked at, so text in it is no error here.
  if (format.empty()) return true;
  ArgReader reader;
  if (!reader.Parse(format, targets)) return false;
  return reader.Fill();
}

}  // namespace kvix::parser
