// kvix/admin/name_questions.cpp: asking a name until it is unique and of
// the name class, or empty (given up); the real name the same way.
#include "kvix/admin/name_questions.h"

#include "common/name_table.h"
#include "kvix/board/board_data.h"
#include "kvix/parser/line_editor.h"
#include "kvix/parser/object_lookup.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/std_message.h"
#include "platform/console/cp437_literal.h"

namespace kvix::admin {

using namespace platform::cp437_literals;

namespace {

// Both questions edit a copy of the caller's string and hand it back only once accepted, so giving
// up changes nothing. Only the first one loops, because only its reply is put to CheckNewName.
constexpr int kNameNotUnique = 6;

}  // namespace

int AskName(bool save, std::uint16_t number, std::string& name) {
  const std::string_view prompt = number >= common::kFirstConf ? "Mötesnamn: "_cp437 : "Namn: ";
  while (true) {
    // Set anew in each round: after a refusal the user starts from the caller's name again, not
    // from the refused reply.
    std::string reply = name;
    parser::Getln(reply, common::kMaxNameLength, "prv", {prompt, parser::kNameClass});
    if (reply.empty()) return -1;
    if (parser::CheckNewName(reply, number) != 0) {
      terminal::OutNewline();
      text::StdMessage(kNameNotUnique, true);
      terminal::OutNewline();
      continue;
    }
    // An unchanged name is not written again. Without `save` the table stays untouched and the
    // caller has to store the name itself.
    if (reply != board::Board().names.Name(number) && save) board::Board().names.SetName(number, reply);
    name = reply;
    return 0;
  }
}

int AskRealName(std::string& realName) {
  std::string reply = realName;
  parser::Getln(reply, common::kMaxNameLength, "prv", {std::string_view("Riktigt namn: "), parser::kNameClass});
  if (reply.empty()) return -1;
  realName = reply;
  return 0;
}

}  // namespace kvix::admin
