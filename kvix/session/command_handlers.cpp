// kvix/session/command_handlers.cpp
#include "kvix/session/command_handlers.h"

#include <cassert>
#include <optional>

#include "common/user_store.h"
#include "kvix/admin/flag_editors.h"
#include "kvix/admin/personal_data.h"
#include "kvix/admin/user_commands.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/command_listing.h"
#include "kvix/parser/command_table.h"
#include "kvix/reading/conference_lists.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/admin/password.h"
#include "kvix/board/program_settings.h"
#include "kvix/session/session_commands.h"
#include "platform/console/cp437_literal.h"

namespace kvix::session {

using namespace platform::cp437_literals;

namespace {

constexpr std::uint8_t kOperatorLevel = 9;

common::User& MyUser() { return board::CurrentUser().user; }

void ChangePasswordCommand(std::uint16_t) {
  if (admin::ChangePassword(MyUser().record.Password, board::CurrentUser().number, /*askOld=*/true))
    MyUser().UserDirty |= common::kUserChanged;
}

void DeleteUserCommand(std::uint16_t) {
  int user = -1;
  if (!parser::getArg("u", {&user}) || user <= 0) return;
  admin::DeleteUser(static_cast<std::uint16_t>(user));
}

void ChangeOwnNameCommand(std::uint16_t) { admin::ChangeOwnName(); }

// Row argument 1 is "Ändra defaultanvändare", which takes no user.
void EditUserCommand(std::uint16_t defaultUser) {
  if (defaultUser != 0) {
    admin::EditUser(true, std::nullopt);
    return;
  }
  int user = -1;
  if (!parser::getArg("U", {&user})) return;
  admin::EditUser(false, user < 0 ? std::nullopt : std::optional<std::uint16_t>(static_cast<std::uint16_t>(user)));
}

void EditPersonalDataCommand(std::uint16_t) { admin::EditPersonalData(MyUser(), /*withBirthday=*/true); }

void EditSystemFlagsCommand(std::uint16_t) { admin::EditSystemFlags(); }

// The session user's own settings live in the in-memory record the session
// writes back; an operator may name another user, whose record is read
// before the dialogue and written back after it.
void TerminalCommand(std::uint16_t) {
  const std::uint16_t me = board::CurrentUser().number;
  int user = -1;
  if (MyUser().record.Level >= kOperatorLevel && !board::Program().argBuffer.empty()) {
    if (!parser::getArg("U", {&user})) return;
  }
  if (user < 0 || user == me) {
    admin::EditTerminal(me, MyUser(), /*isCurrent=*/true);
    return;
  }
  const auto number = static_cast<std::uint16_t>(user);
  common::User other = common::LoadUser(number, common::kRecordOnly, board::Board().system.record.GitCapacity);
  admin::EditTerminal(number, other, /*isCurrent=*/false);
  common::SaveUser(number, other, /*release=*/true);
}

}  // namespace

void InstallCommandHandlers() {
  struct Binding {
    const char* matchName;
    parser::CommandHandler handler;
  };
  static constexpr Binding kBindings[] = {
      {"gå"_cp437, reading::GoToConfCommand},
      {"nästa möte"_cp437, reading::NextConfCommand},
      {"var", reading::WhereAmICommand},
      {"lista möten"_cp437, reading::ListConfsCommand},
      {"lista lokala", reading::ListConfsCommand},
      {"lista echomöten"_cp437, reading::ListConfsCommand},
      {"lista nyheter", reading::ListNewsCommand},
      {"lista kommandon", parser::ListCommandsCommand},
      {"meny", parser::MenuCommand},
      {"lista användare"_cp437, ListUsersCommand},
      {"lista flaggor", ListFlagsCommand},
      {"sedan sist", ListLastCommand},
      {"lista senast", ListLastCommand},
      {"lista privilegier", ListPrivilegesCommand},
      {"lista systemflaggor", ListSysFlagsCommand},
      {"version", VersionCommand},
      {"tiden", TimeCommand},
      {"logga", LogoutCommand},
      {"sluta", LogoutCommand},
      {"börja"_cp437, LogoutCommand},
      {"shutdown", LogoutCommand},
      {"ändra lösenord"_cp437, ChangePasswordCommand},
      {"radera användare"_cp437, DeleteUserCommand},
      {"ändra namn"_cp437, ChangeOwnNameCommand},
      {"ändra användare"_cp437, EditUserCommand},
      {"ändra defaultanvändare"_cp437, EditUserCommand},
      {"ändra personuppgifter"_cp437, EditPersonalDataCommand},
      {"ändra systemflaggor"_cp437, EditSystemFlagsCommand},
      {"ändra terminal"_cp437, TerminalCommand},
  };
  for (const Binding& b : kBindings) {
    [[maybe_unused]] const bool found = parser::SetHandler(b.matchName, b.handler);
    assert(found && "every binding names a row of the command table");
  }
}

}  // namespace kvix::session
