// "status" for a user or a conference (none given: the current user),
// dispatched by the number's range. What holds in it is stated in
// status_command.h.
#include "kvix/reading/status_command.h"

#include "common/conference_record.h"
#include "kvix/board/current_user.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/reading/conference_status.h"
#include "kvix/reading/user_status.h"

namespace kvix::reading {

void ShowStatus(std::uint16_t number) {
  if (number >= common::kFirstConference) {
    ShowConferenceStatus(number);
    return;
  }
  ShowUserStatus(number);
}

void StatusCommand(std::uint16_t) {
  int number = -1;
  if (!parser::getArg("B", {&number})) return;
  ShowStatus(number <= 0 ? board::CurrentUser().number : static_cast<std::uint16_t>(number));
}

}  // namespace kvix::reading
