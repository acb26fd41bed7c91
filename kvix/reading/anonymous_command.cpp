// "(Bli) anonym": takes or drops the session's anonymous name
// (kvix/board/anonymous_name.h). A name is taken only when it is made of the
// name characters and is no user's name, so an anonymous text can never pass
// for a user's own. What holds in it is stated in anonymous_command.h.
#include "kvix/reading/anonymous_command.h"

#include <string>

#include "kvix/board/anonymous_name.h"
#include "kvix/board/board_data.h"
#include "kvix/board/program_settings.h"
#include "kvix/parser/ask_reply.h"
#include "kvix/parser/object_lookup.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/char_class.h"
#include "kvix/text/std_message.h"
#include "kvix/text/text_case.h"
#include "kvix/text/text_trim.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

constexpr std::size_t kAnonymousLength = 35;
constexpr int kNameNotUsable = 6;

bool IsUsersName(std::string_view name) {
  const board::BoardData& b = board::Board();
  for (std::uint16_t u = 1; u <= b.system.record.TopUser; ++u)
    if (!b.names.IsFree(u) && text::StrICmp(b.names.Name(u), name) == 0) return true;
  return false;
}

}  // namespace

void SetAnonymous(std::string_view given) {
  std::string name(text::TrimmedView(given));
  std::string& current = board::AnonymousName();
  if (name.empty() && !current.empty()) {
    terminal::OutLine("Du är inte anonym längre."_cp437);
    current.clear();
    return;
  }
  if (name.empty()) name = parser::AskReply("Anonymt namn: ", kAnonymousLength, "cPr");
  if (name.empty()) return;
  if (name.size() > kAnonymousLength || !text::AllInClass(name, parser::kNameClass) || IsUsersName(name)) {
    text::StdMessage(kNameNotUsable, true);
    return;
  }
  current = name;
  terminal::OutPrintf("OK, du är nu anonym med namnet %s\n"_cp437, current.c_str());
}

void AnonymousCommand(std::uint16_t) { SetAnonymous(board::Program().argBuffer); }

}  // namespace kvix::reading
