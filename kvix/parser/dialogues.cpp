// kvix/parser/dialogues.cpp: yes/no, a choice from a list, a number and a
// bounded number, each read through the line editor and the key wait. A
// bounded number out of range is refused with the range and asked again.
#include "kvix/parser/dialogues.h"

#include <string>

#include "kvix/parser/key_codes.h"
#include "kvix/parser/key_wait.h"
#include "kvix/parser/line_editor.h"
#include "kvix/text/number_reading.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::parser {

using namespace platform::cp437_literals;

namespace {

namespace term = kvix::terminal;

constexpr std::size_t kNumberDigits = 5;

const char* AnswerWord(int answer, int kind) {
  if (kind == 0) return answer ? "På"_cp437 : "Av";
  return answer ? "Ja" : "Nej";
}

void ShowQuestion(std::string_view question, int defaultAnswer, int kind) {
  const char* word = AnswerWord(defaultAnswer, kind);
  term::OutHiPrintf(term::kSlotPrompt, term::kSlotValue, "%s (~%s~) ", std::string(question).c_str(), word);
  if (std::string_view(word) == "Ja") term::OutStr(" ");
}

// 0 or 1 for a key that answers, -1 for one that does not.
int AnswerOf(int key, int defaultAnswer, int kind) {
  if (key == kKeyEnter) return defaultAnswer;
  const int c = term::ProcessCharTables().LowerTable[static_cast<std::uint8_t>(key)];
  if (kind == 1) {
    if (c == 'j' || c == 'y') return 1;
    if (c == 'n') return 0;
    return -1;
  }
  if (c == 'p') return 1;
  if (c == 'a') return 0;
  return -1;
}

// The prompt with the value put in where it says "%d" ("Välj 1-%d : ").
// Formatting is done here rather than by printf so that no text can ever
// make the formatter read an argument that is not there.
std::string FormatNumberPrompt(std::string_view prompt, int value) {
  std::string out;
  for (std::size_t i = 0; i < prompt.size(); ++i) {
    if (prompt[i] != '%' || i + 1 >= prompt.size()) {
      out.push_back(prompt[i]);
      continue;
    }
    const char next = prompt[++i];
    if (next == '%') out.push_back('%');
    else if (next == 'd' || next == 'u') out += std::to_string(value);
    else out.push_back(next);
  }
  return out;
}

}  // namespace

int YesNo(std::string_view question, int defaultAnswer, int kind) {
  defaultAnswer = defaultAnswer != 0 ? 1 : 0;
  const int saved = term::CurrentColour();
  if (!question.empty()) ShowQuestion(question, defaultAnswer, kind);
  int answer = -1;
  while (answer < 0) {
    const int key = GetKey();
    if (term::ProcessOutput().State().outputAborted) {
      answer = defaultAnswer;
      break;
    }
    if (key == kKeyRedraw && !question.empty()) {
      term::OutNewline();
      ShowQuestion(question, defaultAnswer, kind);
      continue;
    }
    if (key == kKeyNone || IsEditingCode(key)) continue;
    answer = AnswerOf(key, defaultAnswer, kind);
  }
  if (!question.empty()) {
    term::SetColour(term::kSlotValue);
    term::OutStr(AnswerWord(answer, kind));
    term::OutNewline();
    term::SetColour(saved);
  }
  return answer;
}

int ChooseItem(std::span<const char* const> items, int defaultIndex, std::string_view label) {
  for (std::size_t i = 0; i < items.size(); ++i) term::OutPrintf("  %zu) %s\n", i + 1, items[i]);
  term::OutHiPrintf(term::kSlotPrompt, term::kSlotValue, "\n%s(~%s~):~ ", std::string(label).c_str(),
                    items[static_cast<std::size_t>(defaultIndex)]);
  int chosen = -1;
  while (chosen < 0) {
    std::string reply;
    Getln(reply, kNumberDigits, "crvn", {std::string_view("0-9")});
    if (reply.empty()) {
      chosen = defaultIndex;
      break;
    }
    for (std::size_t i = 0; i < reply.size(); ++i) term::OutStr("\b \b");
    const auto number = text::ReadWord(reply);
    if (number && *number >= 1 && *number <= items.size()) chosen = *number - 1;
  }
  term::OutStr(items[static_cast<std::size_t>(chosen)]);
  term::OutNewline();
  term::SetColour(term::kSlotNormal);
  return chosen;
}

int AskNumber(std::string_view prompt, int value) {
  const std::string shown = FormatNumberPrompt(prompt, value);
  std::string reply;
  Getln(reply, kNumberDigits, "vprc", {std::string_view("0-9"), std::string_view(shown)});
  const auto number = text::ReadWord(reply);
  return number ? *number : -1;
}

unsigned EditInt(unsigned current, unsigned lowest, unsigned highest, std::string_view prompt) {
  if (current < lowest || current > highest) {
    term::OutErrPrintf("Internal error in EditInt().\n");
    return current;
  }
  std::string field = std::to_string(current);
  while (true) {
    Getln(field, kNumberDigits, "prv", {prompt, std::string_view("0-9")});
    const auto number = text::ReadWord(field);
    if (number && *number >= lowest && *number <= highest) return *number;
    field.clear();
    term::OutErrPrintf("\nVärdet måste vara mellan %u och %u.\n\n"_cp437, lowest, highest);
  }
}

}  // namespace kvix::parser
