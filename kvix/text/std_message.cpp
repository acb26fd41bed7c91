// kvix/text/std_message.cpp
#include "kvix/text/std_message.h"

#include <string>

#include "kvix/terminal/process_output.h"

namespace kvix::text {
namespace {

constexpr int kInvalidCode = 10;

constexpr std::string_view kMessages[kStdMessageCount] = {
    "Ok\x84nt m\x94te",
    "Ok\x84nd anv\x84ndare",
    "Ok\x84nt kommando",
    "Det finns inte plats f\x94r fler anv\x84ndare",
    "Det finns inte plats f\x94r fler m\x94ten",
    "Du kan inte uttr\x84" "da ur din brevl\x86" "da",
    "Namnet ej unikt eller felaktigt, f\x94rs\x94k igen",
    "Du st\x86r redan i m\x94tet",
    "Du har inte r\x84tt att \x84ndra anv\x84ndaren",
    "Du har inte r\x84tt att \x84ndra m\x94tet",
    "Invalid errormsg, contact Sysop",
    "Det finns inga m\x94ten",
    "Inga ol\x84sta texter",
    "Du har inte r\x84tt att administrera denna area",
    "Du har inte r\x84tt att skapa m\x94ten",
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
  term::OutPrintf("%s.\n", std::string(StdMessageText(code)).c_str());
  if (errorColour) term::SetColour(term::kSlotNormal);
}

}  // namespace kvix::text
