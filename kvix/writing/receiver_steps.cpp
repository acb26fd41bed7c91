// kvix/writing/receiver_steps.cpp: the receiver list of the text being
// written: changes while editing, the rights check, the header preview.
#include "kvix/writing/receiver_steps.h"

#include <algorithm>
#include <string>

#include "common/conference_store.h"
#include "common/rights_list.h"
#include "common/user_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/ask_reply.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "platform/console/cp437_literal.h"

namespace kvix::writing {
namespace {

using namespace platform::cp437_literals;
namespace term = terminal;

std::uint16_t Me() { return board::CurrentUser().number; }

std::string ReceiverName(std::uint16_t number) {
  return text::ConfNameOf(Me(), common::ReceiverNumber(number), 0, true);
}

auto FindReceiver(std::vector<std::uint16_t>& list, std::uint16_t number) {
  return std::find_if(list.begin(), list.end(), [&](std::uint16_t entry) {
    return common::ReceiverNumber(entry) == common::ReceiverNumber(number);
  });
}

// The receiver named, or -1 after the lookup has said why not.
int ReadReceiver(std::string_view argument) {
  std::string name(argument);
  if (name.empty()) name = parser::AskReply("Mottagare: ", parser::kMaxObjectName, "pr");
  if (name.empty()) return -1;
  const int found = parser::GetObj(name, parser::kObjMailbox | parser::kObjConference, parser::kLookupInteractive);
  return found > 0 ? found : -1;
}

std::uint8_t MyRights(std::uint16_t number) {
  const common::User& me = board::CurrentUser().user;
  return board::BoardConferences().GetRights(Me(), me.record.Level, common::ReceiverNumber(number), false);
}

}  // namespace

void ChangeReceivers(Composition& c, ReceiverStep step, std::string_view argument) {
  const int number = ReadReceiver(argument);
  if (number < 0) return;
  const auto receiver = static_cast<std::uint16_t>(number);
  auto& list = c.receivers;
  if (step == ReceiverStep::kRemove) {
    const auto at = FindReceiver(list, receiver);
    if (at == list.end()) {
      term::OutErrPrintf("%s är ingen mottagare.\n"_cp437, ReceiverName(receiver).c_str());
      return;
    }
    list.erase(at);
    return;
  }
  if (step == ReceiverStep::kMove)
    std::erase_if(list, [](std::uint16_t e) { return common::ReceiverNumber(e) >= common::kFirstConference; });
  if (FindReceiver(list, receiver) != list.end()) return;
  if (list.size() >= common::kMaxReceivers) {
    term::OutErrPrintf("Texten har redan %zu mottagare.\n", common::kMaxReceivers);
    return;
  }
  list.push_back(step == ReceiverStep::kAddCopy ? static_cast<std::uint16_t>(receiver | common::kReceiverCopy)
                                                : receiver);
}

void CheckReceivers(Composition& c) {
  const bool isComment = c.header.Parent != common::kNoParent;
  const std::uint8_t needed = isComment ? common::kRightComment : common::kRightWrite;
  std::vector<std::uint16_t> kept;
  for (const std::uint16_t entry : c.receivers) {
    const std::uint16_t number = common::ReceiverNumber(entry);
    if (FindReceiver(kept, number) != kept.end()) continue;
    const bool ownBox = number == Me();
    const bool droppedCopy = c.receiversFromParent && (entry & common::kReceiverCopy) != 0;
    if (!ownBox && (droppedCopy || (MyRights(number) & needed) == 0)) {
      term::OutErrPrintf("%s borttagen från mottagarlistan.\n"_cp437, ReceiverName(number).c_str());
      continue;
    }
    kept.push_back(static_cast<std::uint16_t>((entry & ~common::kReceiverRead) |
                                              (ownBox ? common::kReceiverRead : 0)));
  }
  c.receivers = std::move(kept);
}

void ShowHeaderPreview(const Composition& c) {
  const std::string author = c.header.Author == 0 && !c.header.AuthorName.empty()
                                 ? c.header.AuthorName
                                 : text::NameOf(c.header.Author, 0, true, c.header.AuthorName);
  term::SetColour(term::kSlotNormal);
  term::OutPrintf("Text ??? / %s\n", author.c_str());
  for (const std::uint16_t entry : c.receivers) {
    const bool copy = (entry & common::kReceiverCopy) != 0;
    term::OutPrintf("%s%s\n", copy ? "Kopia    : " : "Mottagare: ", ReceiverName(entry).c_str());
  }
}

}  // namespace kvix::writing
