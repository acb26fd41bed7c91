// kvix/text/std_message.cpp: the table of the numbered standard messages;
// a code outside the table shows message 10.
#include "kvix/text/std_message.h"

#include <string>

#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::text {

using namespace platform::cp437_literals;

namespace {

// Maps a message code to its fixed text and prints it. StdMessage gets its text from
// StdMessageText, so the printing path needs no range check of its own.
constexpr int kInvalidCode = 10;

// A message's position is its code, so a row put in the middle renumbers those after it and moves
// the one kInvalidCode points at.
constexpr std::string_view kMessages[kStdMessageCount] = {
    "Okänt möte"_cp437,
    "Okänd användare"_cp437,
    "Okänt kommando"_cp437,
    "Det finns inte plats för fler användare"_cp437,
    "Det finns inte plats för fler möten"_cp437,
    "Du kan inte utträda ur din brevlåda"_cp437,
    "Namnet ej unikt eller felaktigt, försök igen"_cp437,
    "Du står redan i mötet"_cp437,
    "Du har inte rätt att ändra användaren"_cp437,
    "Du har inte rätt att ändra mötet"_cp437,
    "Invalid errormsg, contact Sysop",
    "Det finns inga möten"_cp437,
    "Inga olästa texter"_cp437,
    "Du har inte rätt att administrera denna area"_cp437,
    "Du har inte rätt att skapa möten"_cp437,
    "Dummy Error",
};

}  // namespace

std::string_view StdMessageText(int code) {
  if (code < 0 || code >= kStdMessageCount) return kMessages[kInvalidCode];
  return kMessages[code];
}

void StdMessage(int code, bool errorColour) {
  namespace term = kvix::terminal;
  term::SetColour(errorColour ? term::kSlotError : term::kSlotNormal);
  // The copy gives %s a terminated string, which a string_view does not promise; it lives until
  // the call returns.
  term::OutPrintf("%s.\n", std::string(StdMessageText(code)).c_str());
  if (errorColour) term::SetColour(term::kSlotNormal);
}

}  // namespace kvix::text
