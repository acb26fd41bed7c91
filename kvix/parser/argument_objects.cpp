// kvix/parser/argument_objects.cpp: reading the objects and texts a command's
// arguments name, from the typed argument or by asking. Every failure is
// shown to the user here, in the board's own words, before the result goes
// back, so a caller only has to stop.
#include "kvix/parser/argument_objects.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <vector>

#include "common/fatal_report.h"
#include "kvix/parser/ask_reply.h"
#include "kvix/parser/command_table.h"
#include "kvix/parser/user_flag_names.h"
#include "kvix/parser/word_match.h"
#include "kvix/board/board_store.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/text/display_name.h"
#include "kvix/board/program_settings.h"
#include "kvix/text/text_trim.h"
#include "kvix/terminal/char_tables.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::parser {

using namespace platform::cp437_literals;

namespace {

// Turns what the user typed into a user, mailbox, conference, flag, help group, text or number
// range. getObj tries a number first for users, mailboxes and conferences, then gathers all name
// matches and either visits them, lists them or settles on one. An ambiguous name can be answered
// with a new name, which sends the lookup round again. ReadTextNumber and ParseRange stand apart
// from that path. Results are ints in which negative values mean failure, so they must be tested
// before use as an index.
constexpr const char* kMailboxWord = "brevlådan"_cp437;
constexpr const char kSysopWord[] = "sysop";
// Caps the scan over users, whatever TopUser says.
constexpr std::uint16_t kLastMailbox = 512;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool StartsWithDigit(std::string_view s) { return !s.empty() && IsDigit(s.front()); }

// Reads a number at the very start of the text; leading spaces and a plus sign are refused.
// Without `whole`, trailing text is ignored, so "12abc" gives 12. A value too large for T gives
// nothing rather than a wrapped number.
template <typename T>
std::optional<T> ReadNumber(std::string_view text, bool whole) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end == text.data()) return std::nullopt;
  if (whole && end != text.data() + text.size()) return std::nullopt;
  return value;
}

const common::NameTable& Names() { return board::Board().names; }
std::uint16_t TopUser() { return board::Board().system.record.TopUser; }
std::uint16_t TopConf() { return board::Board().system.record.TopConf; }

bool NameMatches(std::uint16_t number, std::string_view pattern) {
  // The in-use test comes first, so an unused number is never matched by name.
  return Names().IsInUse(number) && StrMatch(Names().Name(number), pattern);
}

// Step 3 of the lookup: a text that is a number.
struct NumberForm {
  bool isNumber = false;
  std::string_view digits;
  // Set when "%" was typed but neither mailboxes nor conferences are wanted; LookupNumber then
  // refuses it without reading the digits.
  bool percentForUsersOnly = false;
};

NumberForm NumberFormOf(std::string_view text, unsigned kinds) {
  // A digit, "#" or "%" in front makes the text a number for good: "#12" leaves "12", and a text
  // such as "3abc" is not tried as a name later.
  if (StartsWithDigit(text)) return {true, text, false};
  if (text.size() > 0 && text.front() == '#') return {true, text.substr(1), false};
  if (text.size() > 0 && text.front() == '%') {
    if (kinds & (kObjMailbox | kObjConference)) return {true, text.substr(1), false};
    return {true, text.substr(1), true};
  }
  return {};
}

bool NumberInKinds(int n, unsigned kinds) {
  // Users and mailboxes share the numbers from 1 to TopUser, while conferences run from
  // kFirstConference to TopConf. A number counts only if its range belongs to a wanted kind.
  if (n >= 1 && n <= TopUser() && (kinds & (kObjUser | kObjMailbox))) return true;
  return n >= common::kFirstConference && n <= TopConf() && (kinds & kObjConference);
}

void ShowBadNumber(unsigned kinds) {
  terminal::OutErrPrintf("%s", (kinds & kObjUser) ? "Ogiltigt användarnummer."_cp437 : "Ogiltigt mötesnummer."_cp437);
  terminal::OutNewline();
}

void ShowUnknown(unsigned kinds) {
  if (kinds & kObjUser) {
    // The message is put out in pieces because "/möte" is added only when conferences or mailboxes
    // were wanted too, so the colour is set by hand and put back afterwards.
    const int previous = terminal::CurrentColour();
    terminal::SetColour(terminal::kSlotError);
    terminal::OutStr("Okänd användare"_cp437);
    if (kinds & (kObjMailbox | kObjConference)) terminal::OutStr("/möte"_cp437);
    terminal::OutStr(".");
    terminal::SetColour(previous);
  } else if (kinds & (kObjMailbox | kObjConference)) {
    terminal::OutErrPrintf("%s", "Okänt möte."_cp437);
  } else if (kinds & kObjUserFlag) {
    terminal::OutErrPrintf("%s", "Okänd flagga."_cp437);
  } else {
    terminal::OutErrPrintf("%s", "Okänd meny."_cp437);
  }
  terminal::OutNewline();
}

std::vector<int> CollectMatches(std::string_view text, unsigned kinds) {
  std::vector<int> matches;
  // Flags and help groups return early: their matches are table positions starting at 0, which
  // could not be told from user numbers in the same list.
  if (kinds & kObjUserFlag) {
    for (std::size_t i = 0; i < common::kUserFlagCount; ++i) {
      if (StrMatch(FlagAtPosition(i).shortName, text)) matches.push_back(static_cast<int>(i));
    }
    return matches;
  }
  if (kinds & kObjHelpGroup) {
    for (std::size_t g = 0; g < GroupCount(); ++g) {
      if (StrMatch(CommandGroups()[g].matchName, text)) matches.push_back(static_cast<int>(g));
    }
    return matches;
  }
  const std::uint16_t self = board::CurrentUser().number;
  // The word for the mailbox stands for the current user's own number, and is left out when that
  // number is 0.
  if ((kinds & kObjMailbox) && self != 0 && StrMatch(kMailboxWord, text)) matches.push_back(self);
  if (kinds & kObjUser) {
    for (std::uint16_t u = 1; u <= TopUser() && u <= kLastMailbox; ++u) {
      if (NameMatches(u, text)) matches.push_back(u);
    }
  }
  if (kinds & kObjConference) {
    for (std::uint16_t c = common::kFirstConference; c <= TopConf() && c <= common::kLastConference; ++c) {
      if (NameMatches(c, text)) matches.push_back(c);
    }
  }
  // "sysop" is a last resort for user 1, tried only when nothing else matched, so a real name that
  // fits the text goes first.
  if (matches.empty() && (kinds & kObjUser) && TopUser() >= 1 && StrMatch(kSysopWord, text)) {
    matches.push_back(1);
  }
  return matches;
}

// Mode 3's question; the chosen object, a negative result, or nullopt with
// `name` replaced by a new name to look up.
std::optional<int> ResolveTie(const std::vector<int>& matches, unsigned kinds, std::string& name) {
  // At most eight matches are offered, and the answer is checked against that number. With twelve
  // matches, 9 is refused even though a ninth exists; a narrower name is the way to reach it.
  const int shown = static_cast<int>(std::min<std::size_t>(matches.size(), 8));
  for (int i = 0; i < shown; ++i) {
    terminal::OutPrintf(" %2d) %s\n", i + 1, ObjectName(matches[static_cast<std::size_t>(i)], kinds).c_str());
  }
  const char* what = (kinds & kObjUserFlag) ? "ny flagga" : (kinds & kObjHelpGroup) ? "ny meny" : "nytt namn";
  char prompt[96];
  std::snprintf(prompt, sizeof prompt, "\nFlertydigt. Välj 1-%d eller ge %s: "_cp437, shown, what);
  while (true) {
    std::string reply = AskReply(prompt, kMaxObjectName, "crP");
    if (reply.empty()) return kObjGaveUp;
    // A reply that does not start with a digit is a new name. Returning nullopt tells getObj to
    // start over with it.
    if (!IsDigit(reply.front())) {
      terminal::OutNewline();
      name = reply;
      return std::nullopt;
    }
    const std::optional<int> n = ReadNumber<int>(reply, false);
    // Only a number too large for an int ends up here, since the reply is known to start with a
    // digit. A readable number outside the list is asked for again instead.
    if (!n) return kObjBadNumber;
    if (*n >= 1 && *n <= shown) {
      terminal::OutNewline();
      return matches[static_cast<std::size_t>(*n - 1)];
    }
    terminal::OutErrPrintf("%s", "Felaktigt nummer.\n");
  }
}

int LookupNumber(const NumberForm& form, unsigned kinds, int mode) {
  const bool ask = mode == kLookupInteractive;
  if (form.percentForUsersOnly) {
    if (!ask) return kObjNone;
    ShowBadNumber(kinds);
    return kObjBadNumber;
  }
  // Reading into 16 signed bits makes "40000" a bad number instead of letting it wrap round to
  // some other object.
  const std::optional<std::int16_t> n = ReadNumber<std::int16_t>(form.digits, false);
  if (!n || !NumberInKinds(*n, kinds)) {
    if (ask) ShowBadNumber(kinds);
    return kObjBadNumber;
  }
  // A number within range may still belong to nobody. That gives kObjNone, kept apart from
  // kObjBadNumber for a number out of range.
  if (!Names().IsInUse(static_cast<std::uint16_t>(*n))) {
    if (ask) ShowUnknown(kinds);
    return kObjNone;
  }
  return *n;
}

}  // namespace

// The kinds must be those the object was found with, since the same int may be a flag position, a
// group position or a user number.
std::string ObjectName(int object, unsigned kinds) {
  if (kinds & kObjUserFlag) return FlagAtPosition(static_cast<std::size_t>(object)).longName;
  if (kinds & kObjHelpGroup) return CommandGroups()[static_cast<std::size_t>(object)].displayName;
  const auto n = static_cast<std::uint16_t>(object);
  // A low number is shown as a mailbox only if mailboxes were wanted and users were not; with both
  // wanted it is shown as a user.
  if (n >= common::kFirstConference || ((kinds & kObjMailbox) && !(kinds & kObjUser))) {
    return text::ConfNameOf(board::CurrentUser().number, n, 0, true);
  }
  return text::NameOf(n, 0, true, "");
}

int getObj(std::string_view name, unsigned kinds, int mode, const ObjectVisitor& each) {
  std::string text(name);
  while (true) {
    // The check is inside the loop so that a name given in answer to a tie is measured like the
    // first one.
    if (text.size() > kMaxObjectName) {
      if (mode == kLookupInteractive) terminal::OutErrPrintf("%s", "Ogiltigt namn.\n");
      return kObjNameTooLong;
    }
    const bool objects = kinds & (kObjUser | kObjMailbox | kObjConference);
    // Silent and interactive lookups of users, mailboxes and conferences end here. Below this line
    // such objects are only visited or listed, while flags and help groups are handled in all
    // modes.
    if (objects && (mode == kLookupSilent || mode == kLookupInteractive)) return GetObj(text, kinds, mode);
    if (!(kinds & (kObjUser | kObjMailbox | kObjConference | kObjUserFlag | kObjHelpGroup))) {
      common::ReportInternalError("getObj", "Bad type!", "parser", 269);
      return kObjNone;
    }
    if (kinds & (kObjUser | kObjMailbox | kObjConference)) {
      const NumberForm form = NumberFormOf(text, kinds);
      if (form.isNumber) {
        const int found = LookupNumber(form, kinds, mode);
        // A failed number goes back before the visitor has been called at all.
        if (found < 0 || mode == kLookupSilent || mode == kLookupInteractive) return found;
        if (mode == kLookupEach) {
          each(found);
          // The call with -1 tells the visitor that no more objects follow.
          each(-1);
        } else {
          terminal::OutPrintf("%s\n", ObjectName(found, kinds).c_str());
          terminal::OutNewline();
        }
        return 1;
      }
    }
    const std::vector<int> matches = CollectMatches(text, kinds);
    if (mode == kLookupEach || mode == kLookupList) {
      int count = 0;
      for (int m : matches) {
        // When the user breaks off the output the loop stops, and the count covers only what was
        // handled. The closing -1 is still sent.
        if (terminal::ProcessOutput().State().outputAborted) break;
        if (mode == kLookupEach) each(m);
        else terminal::OutPrintf("%s\n", ObjectName(m, kinds).c_str());
        ++count;
      }
      if (mode == kLookupEach) each(-1);
      else if (count > 0) terminal::OutNewline();
      return count;
    }
    if (matches.empty()) {
      if (mode == kLookupInteractive) ShowUnknown(kinds);
      return kObjNone;
    }
    if (matches.size() == 1) return matches.front();
    if (mode == kLookupSilent) return kObjAmbiguous;
    // ResolveTie overwrites `text` when it returns nothing, and the next turn of the loop looks
    // that name up from the start.
    const std::optional<int> chosen = ResolveTie(matches, kinds, text);
    if (chosen) return *chosen;
  }
}

// Returns the text's index in the board's tables, not the number the user sees, or -1 after a
// message or an empty reply. With no argument it either asks or, when askWhenEmpty is false, takes
// the current text.
int ReadTextNumber(bool askWhenEmpty, std::string_view text) {
  board::ReadingState& r = board::Reading();
  std::string typed(text::TrimmedView(text));
  if (typed.empty()) {
    if (!askWhenEmpty) {
      if (r.currentText != board::kNoText) return r.currentText;
      terminal::OutErrPrintf("%s", "Du måste läsa en text först.\n"_cp437);
      return -1;
    }
    typed = AskReply("Text: ", 79, "cpr");
    if (typed.empty()) return -1;
  }
  const auto gone = [](std::int32_t index) {
    const board::BoardData& b = board::Board();
    // The negative test must come first: cast to unsigned, -1 would become a huge index, and the
    // deleted flag may only be read for an index below TextCount.
    return index < 0 || static_cast<std::uint32_t>(index) >= b.system.record.TextCount ||
           b.system.git.GitNumber(static_cast<std::size_t>(index)).deleted;
  };
  const auto fail = [](const char* message) {
    terminal::OutErrPrintf("%s", message);
    return -1;
  };
  if (StartsWithDigit(typed)) {
    const std::optional<std::int32_t> number = ReadNumber<std::int32_t>(typed, false);
    if (!number || *number < 0) return fail("Felaktigt textnummer.\n");
    const board::BoardData& b = board::Board();
    // The typed number is searched for among the texts to get its index; the two need not be
    // equal.
    const auto index = b.system.git.GitFind(static_cast<std::uint32_t>(*number), b.system.record.TextCount);
    if (!index) return fail("Texten finns inte.\n");
    return static_cast<int>(*index);
  }
  // The words are tried in a fixed order, so a typed text that fits more than one of them goes to
  // the first.
  if (StrMatch("kommenterade", typed)) {
    if (r.currentText == board::kNoText) return fail("Texten är ingen kommentar.\n"_cp437);
    if (r.commentedText != board::kNoText) return r.commentedText;
    common::TextHeader header;
    // This only chooses the message. The header is read after gone() has accepted the index, and a
    // named recipient together with the 0x80 flag means that the text is reported as missing
    // rather than as no comment.
    const bool imported = !gone(r.currentText) &&
                          board::BoardTexts().mGetHeader(static_cast<std::uint16_t>(r.currentText),
                                                           header, common::kTextHeader) &&
                          !header.ToName.empty() && (header.TextFlags & 0x80);
    return fail(imported ? "Texten finns inte.\n" : "Texten är ingen kommentar.\n"_cp437);
  }
  if (StrMatch("senaste", typed)) {
    if (gone(r.lastPicked)) return fail("Texten finns inte.\n");
    return r.lastPicked;
  }
  if (StrMatch("föregående"_cp437, typed)) {
    if (gone(r.previousText)) return fail("Texten finns inte.\n");
    return r.previousText;
  }
  return fail("Felaktigt textnummer.\n");
}

// On entry lowest and highest are the limits, on success the chosen range; a refusal leaves them
// unchanged. With limits 1 and 10, "3" gives 3 to 3, "3-" gives 3 to 10, "-5" gives 1 to 5 and
// "3-5" gives 3 to 5. Empty text is refused.
bool ParseRange(std::string_view text, int& lowest, int& highest) {
  int lo = lowest;
  int hi = highest;
  // A leading minus means an open lower end. It must be caught before the number is read, or "-5"
  // would be taken as minus five.
  const bool startsWithMinus = !text.empty() && text.front() == '-';
  if (!startsWithMinus) {
    const std::optional<std::int16_t> a = ReadNumber<std::int16_t>(text, false);
    if (!a || *a < lo || *a > hi) return false;
    lo = *a;
  }
  const std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    const std::size_t digit = text.find_first_of("0123456789", dash);
    if (digit != std::string_view::npos) {
      const std::optional<std::int16_t> b = ReadNumber<std::int16_t>(text.substr(digit), false);
      // The upper number is compared with the new lower one, so "5-3" is refused rather than
      // turned round.
      if (!b || *b < lo || *b > hi) return false;
      hi = *b;
    }
  } else {
    hi = lo;
  }
  lowest = lo;
  highest = hi;
  return lo <= hi;
}

}  // namespace kvix::parser
