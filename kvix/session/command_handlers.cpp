// kvix/session/command_handlers.cpp: kBindings, the one table that joins the
// command rows to the routines of the rooms that carry them out, and the
// few handlers that only adapt a row to such a routine. Every binding names
// a row of the command table (asserted when they are installed).
#include "kvix/session/command_handlers.h"

#include <cassert>
#include <optional>

#include "common/user_store.h"
#include "kvix/admin/conference_creation.h"
#include "kvix/admin/conference_deletion.h"
#include "kvix/admin/conference_settings_editor.h"
#include "kvix/admin/flag_editors.h"
#include "kvix/admin/membership_commands.h"
#include "kvix/admin/password.h"
#include "kvix/admin/personal_data.h"
#include "kvix/admin/receiver_commands.h"
#include "kvix/admin/rights_commands.h"
#include "kvix/admin/user_commands.h"
#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/command_listing.h"
#include "kvix/parser/command_table.h"
#include "kvix/reading/anonymous_command.h"
#include "kvix/reading/author_filter.h"
#include "kvix/reading/conference_debug.h"
#include "kvix/reading/conference_lists.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/reading/conference_people.h"
#include "kvix/reading/help_screens.h"
#include "kvix/reading/marks.h"
#include "kvix/reading/presentations.h"
#include "kvix/reading/read_commands.h"
#include "kvix/reading/reexport.h"
#include "kvix/reading/status_command.h"
#include "kvix/reading/system_information.h"
#include "kvix/reading/text_listings.h"
#include "kvix/reading/text_readers.h"
#include "kvix/reading/text_search.h"
#include "kvix/reading/text_selection.h"
#include "kvix/reading/tree_commands.h"
#include "kvix/reading/unread_commands.h"
#include "kvix/session/session_commands.h"
#include "kvix/session/session_loop.h"
#include "kvix/session/yell.h"
#include "kvix/writing/presentation_editing.h"
#include "kvix/writing/text_copy.h"
#include "kvix/writing/write_command.h"
#include "platform/console/cp437_literal.h"

namespace kvix::session {

using namespace platform::cp437_literals;

namespace {

// Joins the rows of the command table to the functions that run them. InstallCommandHandlers walks
// a fixed table and registers each function under its row's name. Functions from the other rooms
// are bound directly, while the small adapters here fetch an argument with getArg, pick the record
// to work on, or pass a result on to the session loop. Adapters that edit the session's own user
// reach the record in memory through MyUser.
constexpr std::uint8_t kOperatorLevel = 9;

// Returns a reference, so a change made through it lands in the session's live record rather than
// in a copy.
common::User& MyUser() { return board::CurrentUser().user; }

// The old password is asked for first. The record is marked as changed only when ChangePassword
// reports success, so a change that did not go through leaves the dirty flags as they were.
void ChangePasswordCommand(std::uint16_t) {
  if (admin::ChangePassword(MyUser().record.Password, board::CurrentUser().number, /*askOld=*/true))
    MyUser().UserDirty |= common::kUserChanged;
}

// The start value -1 stands for no user. A failed parse and a number of 0 or below both end the
// command here, so the cast to an unsigned 16-bit number never sees a negative value; without the
// test, -1 would turn into 65535.
void DeleteUserCommand(std::uint16_t) {
  int user = -1;
  if (!parser::getArg("u", {&user}) || user <= 0) return;
  admin::DeleteUser(static_cast<std::uint16_t>(user));
}

// Only adapts the signature: a handler must accept the row argument, which ChangeOwnName has no
// use for.
void ChangeOwnNameCommand(std::uint16_t) { admin::ChangeOwnName(); }

// Row argument 1 is "Ändra defaultanvändare", which takes no user.
void EditUserCommand(std::uint16_t defaultUser) {
  // This branch comes before getArg, so nothing is parsed when the default user is edited.
  if (defaultUser != 0) {
    admin::EditUser(true, std::nullopt);
    return;
  }
  // If the parse succeeds without storing a number, -1 is still here and goes on as nullopt; a
  // parsed 12 goes on as 12.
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
  // Below level 9 the argument is not parsed at all, so user stays -1 and the command ends up at
  // the caller's own settings. From level 9 the parse runs only when the argument buffer holds
  // something.
  if (MyUser().record.Level >= kOperatorLevel && !board::Program().argBuffer.empty()) {
    if (!parser::getArg("U", {&user})) return;
  }
  // Naming oneself must take the same path as naming nobody. Going through LoadUser and SaveUser
  // instead would change the stored record while the session's copy kept the old values, and the
  // session's later write would put those back.
  if (user < 0 || user == me) {
    admin::EditTerminal(me, MyUser(), /*isCurrent=*/true);
    return;
  }
  const auto number = static_cast<std::uint16_t>(user);
  // This is a local copy: what the dialogue changes reaches the store only through SaveUser below,
  // which runs whatever the dialogue did, since no outcome is tested.
  common::User other = common::LoadUser(number, common::kRecordOnly, board::Board().system.record.GitCapacity);
  admin::EditTerminal(number, other, /*isCurrent=*/false);
  common::SaveUser(number, other, /*release=*/true);
}

// "alla" switches the session loop's read-all mode, which only the session knows.
void ReadAllCommand(std::uint16_t) {
  // An empty result starts nothing, so the session loop's mode stays as it was.
  if (const std::optional<std::uint16_t> conference = reading::AskReadAll()) StartReadAll(*conference);
}

}  // namespace

// Goes through the bindings once and looks each row up by name. Rows without a binding are not
// touched, and repeating the pass stores the same handlers again.
void InstallCommandHandlers() {
  // matchName is the row's key in the command table and must be written in that table's character
  // set; handler is called with the row's numeric argument.
  struct Binding {
    const char* matchName;
    parser::CommandHandler handler;
  };
  // Names with Swedish letters carry the _cp437 suffix because the command table keeps them in
  // code page 437, where å, ä and ö have other bytes than in UTF-8; plain ASCII names need no
  // conversion. Rows may share a handler: "ändra användare" and "ändra defaultanvändare" both lead
  // to EditUserCommand, which tells them apart by the row argument. A new command needs its row in
  // the command table as well as an entry here.
  static constexpr Binding kBindings[] = {
      {"gå"_cp437, reading::GoToConfCommand},
      {"nästa möte"_cp437, reading::NextConfCommand},
      {"var", reading::WhereAmICommand},
      {"lista möten"_cp437, reading::ListConfsCommand},
      {"lista lokala", reading::ListConfsCommand},
      {"lista echomöten"_cp437, reading::ListConfsCommand},
      {"lista nyheter", reading::ListNewsCommand},
      {"läsa"_cp437, reading::ReadCommand},
      {"igen", reading::ReadCommand},
      {"nästa text"_cp437, reading::ReadCommand},
      {"nästa kommentar"_cp437, reading::ReadCommand},
      {"återse kommenterade"_cp437, reading::ReadCommand},
      {"återse första"_cp437, reading::ReadCommand},
      {"återse senaste"_cp437, reading::ReadCommand},
      {"nästa valda"_cp437, reading::ReadCommand},
      {"hela", reading::ReadCommand},
      {"alla", ReadAllCommand},
      {"nästa sökta"_cp437, reading::ReadCommand},
      {"nästa markerade"_cp437, reading::ReadCommand},
      {"hoppa över"_cp437, reading::SkipOrRereadCommand},
      {"hoppa träd"_cp437, reading::SkipOrRereadCommand},
      {"återse gren"_cp437, reading::SkipOrRereadCommand},
      {"återse träd"_cp437, reading::SkipOrRereadCommand},
      {"lista gren", reading::ListTreeCommand},
      {"lista träd"_cp437, reading::ListTreeCommand},
      {"endast", reading::OnlyNewestCommand},
      {"oläst"_cp437, reading::KeepUnreadCommand},
      {"markera", reading::MarkCommand},
      {"avmarkera", reading::UnmarkCommand},
      {"lista markerade", reading::ListMarkedCommand},
      {"återse markerade"_cp437, reading::ReviewMarkedCommand},
      {"återse presentation"_cp437, reading::ShowPresentationCommand},
      {"återse lapp"_cp437, reading::ShowNoteCommand},
      {"välj"_cp437, reading::SelectCommand},
      {"textsök"_cp437, reading::TextSearchCommand},
      {"filtrera", reading::FilterCommand},
      {"lista texter", reading::ListMsgsCommand},
      {"lista ärenden"_cp437, reading::ListMsgsCommand},
      {"lista olästa"_cp437, reading::ListMsgsCommand},
      {"lista valda", reading::ListMsgsCommand},
      {"lista sökta"_cp437, reading::ListMsgsCommand},
      {"status", reading::StatusCommand},
      {"lista rättigheter"_cp437, reading::ListRightsCommand},
      {"lista medlemmar", reading::ListMembersCommand},
      {"lista läsare"_cp437, reading::ListReadersCommand},
      {"sysinfo", reading::SysInfoCommand},
      {"anonym", reading::AnonymousCommand},
      {"reexportera", reading::ReexportCommand},
      {"debug", reading::DebugConfCommand},
      {"bulletin", reading::BulletinCommand},
      {"hjälp"_cp437, reading::HelpCommand},
      {"?", reading::HelpCommand},
      {"addera mottagare", admin::ReceiverCommand},
      {"addera kopiemottagare", admin::ReceiverCommand},
      {"subtrahera", admin::ReceiverCommand},
      {"flytta", admin::ReceiverCommand},
      {"radera text", admin::ReceiverCommand},
      {"inlägg"_cp437, writing::WriteCommand},
      {"skriva", writing::WriteCommand},
      {"brev", writing::WriteCommand},
      {"kommentera", writing::WriteCommand},
      {"personligt", writing::WriteCommand},
      {"nätbrev"_cp437, writing::WriteCommand},
      {"request", writing::WriteCommand},
      {"attach", writing::WriteCommand},
      {"spara", writing::SaveTextCommand},
      {"utskrift", writing::SaveTextCommand},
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
      {"ropa", YellCommand},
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
      {"skapa möte"_cp437, admin::CreateConfCommand},
      {"radera möte"_cp437, admin::DeleteConfCommand},
      {"ändra möte"_cp437, admin::ChangeConfCommand},
      {"medlem", admin::JoinConfCommand},
      {"utträda"_cp437, admin::LeaveConfCommand},
      {"prioritera", admin::ReorderConfCommand},
      {"avprioritera", admin::ReorderConfCommand},
      {"ändra rättigheter"_cp437, admin::ChangeRightsCommand},
      {"slå på"_cp437, admin::SetUserFlagCommand},
      {"slå av"_cp437, admin::SetUserFlagCommand},
      {"ändra flaggor"_cp437, admin::EditOwnFlagsCommand},
      {"ändra presentation"_cp437, writing::ChangePresentationCommand},
      {"radera presentation", writing::DeletePresentationCommand},
      {"ändra lapp"_cp437, writing::ChangeNoteCommand},
      {"radera lapp", writing::DeleteNoteCommand},
  };
  for (const Binding& b : kBindings) {
    // SetHandler is called outside the assert because with NDEBUG the assert's expression is not
    // evaluated, and no handler would be installed. In such a build found is otherwise unused,
    // hence maybe_unused, and a misspelt name goes unreported; a build with asserts stops on it
    // when the handlers are installed.
    [[maybe_unused]] const bool found = parser::SetHandler(b.matchName, b.handler);
    assert(found && "every binding names a row of the command table");
  }
}

}  // namespace kvix::session
