// kvix/parser/object_lookup.cpp: finding users, mailboxes and conferences by
// number or abbreviated name, and checking a new name. More matches than one
// are listed (at most eight) for the user to choose from.
#include "kvix/parser/object_lookup.h"

#include <string>
#include <vector>

#include "common/fatal_report.h"
#include "common/name_table.h"
#include "kvix/parser/line_editor.h"
#include "kvix/parser/word_match.h"
#include "kvix/board/board_data.h"
#include "kvix/text/char_class.h"
#include "kvix/board/current_user.h"
#include "kvix/text/display_name.h"
#include "kvix/text/format.h"
#include "kvix/text/number_reading.h"
#include "kvix/text/text_case.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::parser {

using namespace platform::cp437_literals;

namespace {

namespace term = kvix::terminal;

// Turns what a user typed into an object number or a negative result, and tests whether a new name
// would stay distinguishable. GetObj checks length and kinds, then repeats LookupOnce until no new
// name comes back. LookupOnce reads the text as a number or collects name matches, and passes an
// interactive tie to AskWhich, whose reply may be another name to look up. CheckNewName applies
// the same StrMatch in both directions. All of it reads the board's current name table and top
// numbers.
constexpr int kBadTypeLine = 269;
constexpr std::size_t kMaxShownMatches = 8;
constexpr std::uint16_t kSysopUser = 1;

const common::NameTable& Names() { return board::Board().names; }
std::uint16_t TopUser() { return board::Board().system.record.TopUser; }
std::uint16_t TopConf() { return board::Board().system.record.TopConf; }

bool Matchable(std::uint16_t number) { return Names().IsInUse(number); }

bool StartsWithDigit(std::string_view text) {
  return !text.empty() && text[0] >= '0' && text[0] <= '9';
}

// Whether the text names a number for these kinds, and the text of the number.
std::optional<std::string_view> NumberText(std::string_view text) {
  if (StartsWithDigit(text)) return text;
  // A lone "#" gives an empty text, not nullopt, so it is still handled as a number and never as a
  // name.
  if (!text.empty() && text[0] == '#') return text.substr(1);
  if (!text.empty() && text[0] == '%') return text.substr(1);
  return std::nullopt;
}

bool NumberInKinds(int number, unsigned kinds) {
  const bool users = (kinds & (kObjUser | kObjMailbox)) != 0;
  const bool confs = (kinds & kObjConference) != 0;
  const int low = users ? 1 : common::kFirstConf;
  const int high = confs ? TopConf() : TopUser();
  if (number < low || number > high) return false;
  // With users and conferences both allowed, low to high spans the unused gap between them: if
  // TopUser is 40, then 100 is refused here.
  if (number > TopUser() && number < common::kFirstConf) return false;
  if (number >= common::kFirstConf && !confs) return false;
  return true;
}

void ShowBadNumber(unsigned kinds) {
  term::OutErrPrintf("%s", (kinds & kObjUser) ? "Ogiltigt användarnummer."_cp437 : "Ogiltigt mötesnummer."_cp437);
  term::OutNewline();
}

void ShowNoMatch(unsigned kinds) {
  if (kinds & kObjUser) {
    // Saved and put back, so that later output does not stay in the error colour.
    const int saved = term::CurrentColour();
    term::SetColour(term::kSlotError);
    term::OutStr((kinds & (kObjMailbox | kObjConference)) ? "Okänd användare/möte."_cp437 : "Okänd användare."_cp437);
    term::SetColour(saved);
  } else {
    term::OutErrPrintf("%s", "Okänt möte."_cp437);
  }
  term::OutNewline();
}

std::string DisplayName(std::uint16_t number) {
  const std::uint16_t viewer = board::CurrentUser().number;
  if (number < common::kFirstConf) return text::NameOf(number, 0, true, "");
  return text::ConfNameOf(viewer, number, 0, true);
}

// Matches come in a fixed order, own mailbox, users, conferences, each by rising number; the tie
// list is numbered in that order.
std::vector<std::uint16_t> NameMatches(std::string_view text, unsigned kinds) {
  std::vector<std::uint16_t> found;
  const std::uint16_t me = board::CurrentUser().number;
  // The mailbox is returned as the current user's own number, so it cannot match while that number
  // is 0.
  if ((kinds & kObjMailbox) && me != 0 && StrMatch("brevlådan"_cp437, text)) found.push_back(me);
  if (kinds & kObjUser)
    for (std::uint16_t n = 1; n <= TopUser() && n <= common::kLastUser; ++n)
      if (Matchable(n) && StrMatch(Names().Name(n), text)) found.push_back(n);
  if (kinds & kObjConference)
    for (std::uint16_t n = common::kFirstConf; n <= TopConf() && n <= common::kLastNumber; ++n)
      if (Matchable(n) && StrMatch(Names().Name(n), text)) found.push_back(n);
  // Tried only when nothing else matched, so an object whose own name fits the text goes first.
  if (found.empty() && (kinds & kObjUser) && TopUser() >= 1 && StrMatch("sysop", text))
    found.push_back(kSysopUser);
  return found;
}

// The tie question of the interactive mode: a match, kObjGaveUp, kObjBadNumber,
// or (with *retry) a new name to look up.
int AskWhich(const std::vector<std::uint16_t>& found, std::string& retry) {
  // Matches past the limit are neither listed nor selectable; a longer name has to be given to
  // reach them.
  const std::size_t shown = std::min(found.size(), kMaxShownMatches);
  for (std::size_t i = 0; i < shown; ++i)
    term::OutPrintf(" %2zu) %s\n", i + 1, DisplayName(found[i]).c_str());
  while (true) {
    std::string reply;
    // The input limit keeps a new name within the length that GetObj checks only once, before its
    // loop.
    Getln(reply, common::kMaxNameLength, "crP",
          {std::string_view(text::Format("\nFlertydigt. Välj 1-%zu eller ge %s: "_cp437, shown, "nytt namn"))});
    if (reply.empty()) return kObjGaveUp;
    // Anything not starting with a digit goes back as new text, so "#12" here is looked up as a
    // number. The kObjNone returned with it is ignored by GetObj.
    if (!StartsWithDigit(reply)) {
      term::OutNewline();
      retry = reply;
      return kObjNone;
    }
    // An unreadable number ends the lookup, while a readable one outside the list is asked again.
    // With three shown, 2 returns found[1] and 9 repeats the question.
    const auto number = text::ReadShort(reply);
    if (!number) return kObjBadNumber;
    if (*number >= 1 && static_cast<std::size_t>(*number) <= shown) {
      term::OutNewline();
      return found[static_cast<std::size_t>(*number - 1)];
    }
    term::OutErrPrintf("Felaktigt nummer.\n");
  }
}

int LookupOnce(std::string_view text, unsigned kinds, int mode, std::string& retry) {
  // Every other mode value behaves as silent.
  const bool interactive = mode == kLookupInteractive;
  if (const auto digits = NumberText(text)) {
    // text[0] exists because NumberText gives a value only for non-empty text. The % form needs
    // mailboxes or conferences among the kinds; for users alone it is refused, as kObjNone when
    // silent and kObjBadNumber when interactive.
    const bool percentForUsers = text[0] == '%' && (kinds & (kObjMailbox | kObjConference)) == 0;
    const auto number = text::ReadShort(*digits);
    if (percentForUsers || !number || !NumberInKinds(*number, kinds)) {
      if (percentForUsers && !interactive) return kObjNone;
      if (interactive) ShowBadNumber(kinds);
      return kObjBadNumber;
    }
    const auto n = static_cast<std::uint16_t>(*number);
    // A number within range but not in use counts as no match, not as a bad number.
    if (Matchable(n)) return n;
    if (interactive) ShowNoMatch(kinds);
    return kObjNone;
  }
  const std::vector<std::uint16_t> found = NameMatches(text, kinds);
  if (found.empty()) {
    if (interactive) ShowNoMatch(kinds);
    return kObjNone;
  }
  if (found.size() == 1) return found[0];
  if (!interactive) return kObjAmbiguous;
  return AskWhich(found, retry);
}

}  // namespace

int GetObj(std::string_view name, unsigned kinds, int mode) {
  if (name.size() > common::kMaxNameLength) {
    if (mode == kLookupInteractive) term::OutErrPrintf("Ogiltigt namn.\n");
    return kObjNameTooLong;
  }
  // Kinds made up only of other flags, such as kObjHelpGroup, are a caller's error and are
  // reported even in silent mode.
  if ((kinds & (kObjUser | kObjMailbox | kObjConference)) == 0) {
    common::ReportInternalError("getObj", "Bad type!", "parser", kBadTypeLine);
    return kObjNone;
  }
  std::string text(name);
  while (true) {
    // Declared inside the loop so that each round starts empty; a name left from the round before
    // would make the loop repeat for ever.
    std::string retry;
    const int result = LookupOnce(text, kinds, mode, retry);
    if (retry.empty()) return result;
    text = retry;
  }
}

int CheckNewName(std::string_view name, std::uint16_t ignoreNumber) {
  if (name.size() < 2 || !text::AllInClass(name, kNameClass)) return -1;
  // GetObj would read a leading digit as a number, and "(" marks a deleted name. Leading # and %
  // already fail the class check.
  if (StartsWithDigit(name) || name[0] == '(') return -1;
  if (text::StrICmp(name, "ny") == 0) return -1;
  // Both directions count: "brev" would abbreviate the reserved word, and a reserved word must not
  // abbreviate the new name either.
  for (std::string_view reserved : {std::string_view("brevlådan"_cp437), std::string_view("sysop")})
    if (StrMatch(reserved, name) || StrMatch(name, reserved)) return -2;
  // Runs over users and conferences alike up to kLastNumber, without stopping at TopUser or
  // TopConf.
  for (std::uint16_t n = 1; n <= common::kLastNumber; ++n) {
    // Lets an object being renamed keep a name close to its own. Passing 0 leaves out nothing,
    // since the loop starts at 1.
    if (n == ignoreNumber) continue;
    const std::string& stored = Names().Name(n);
    if (stored.empty()) continue;
    if (StrMatch(stored, name) || StrMatch(name, stored)) return -2;
  }
  return 0;
}

}  // namespace kvix::parser
