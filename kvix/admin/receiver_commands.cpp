// kvix/admin/receiver_commands.cpp: reading the text and the receiver from
// the command line, the question before a deletion, and writing back.
#include "kvix/admin/receiver_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/text_store.h"
#include "common/user.h"
#include "kvix/admin/receiver_list.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/dialogues.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/text_trim.h"

namespace kvix::admin {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsDigit);
}

bool IsExpert() {
  return common::HasUserFlag(board::CurrentUser().user.record, common::UserFlag::kExpert);
}

}  // namespace

void ReceiverCommand(std::uint16_t arg) {
  const auto operation = static_cast<ReceiverOperation>(arg);
  const std::string line = board::Program().argBuffer;
  const std::size_t comma = line.find(',');
  const std::string textPart(text::TrimmedView(std::string_view(line).substr(0, comma)));
  ReceiverEdit edit;
  edit.operation = operation;
  if (comma != std::string::npos) edit.receiverText = std::string(text::TrimmedView(std::string_view(line).substr(comma + 1)));
  const bool receiverOnly = comma == std::string::npos && operation != ReceiverOperation::kDelete &&
                            !textPart.empty() && !IsDigit(textPart.front());
  // Only a receiver was given: the current text is meant. A deletion reads
  // its whole argument as the text, so a word never deletes the wrong one.
  if (receiverOnly) edit.receiverText = textPart;
  if (!receiverOnly && !textPart.empty() && IsDigit(textPart.front()) && !AllDigits(textPart)) {
    terminal::OutErrPrintf("%s", "Ogiltigt textnummer.\n");
    return;
  }
  const int found = parser::ReadTextNumber(false, receiverOnly ? std::string() : textPart);
  if (found < 0) return;
  const auto index = static_cast<std::uint16_t>(found);
  common::TextHeader header;
  std::vector<std::uint16_t> receivers;
  common::TextStore& texts = board::BoardTexts();
  if (!texts.mGetHeader(index, header, common::kTextHeader | common::kTextReceivers, &receivers)) return;
  if (operation == ReceiverOperation::kDelete) {
    if (!IsExpert() && parser::YesNo("Vill du verkligen radera texten?", 0, 1) != 1) return;
    EditReceivers(receivers, header, index, edit);
    return;
  }
  if (!EditReceivers(receivers, header, index, edit)) return;
  texts.WriteReceivers(index, header, receivers);
}

}  // namespace kvix::admin
