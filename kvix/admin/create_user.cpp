// kvix/admin/create_user.cpp: a new user's name, real name, password and
// mailbox; the user is saved only once all three have been given.
#include "kvix/admin/create_user.h"

#include <string>

#include "common/user_store.h"
#include "kvix/admin/mailbox.h"
#include "kvix/admin/name_questions.h"
#include "kvix/admin/password.h"
#include "kvix/admin/personal_data.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_line.h"
#include "kvix/board/board_log.h"
#include "kvix/board/current_user.h"
#include "kvix/board/exit_codes.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/quit.h"
#include "kvix/parser/object_lookup.h"
#include "kvix/terminal/char_tables.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "kvix/text/screen_display.h"
#include "kvix/text/std_message.h"
#include "platform/console/cp437_literal.h"
#include "platform/time/clock.h"

namespace kvix::admin {

using namespace platform::cp437_literals;

namespace {

namespace term = kvix::terminal;

// Creates a user in two phases: questions first, writes afterwards. CreateUser takes a free
// number, gets a name through NewName and fills a record built from the default user, still in
// memory. A refused name or real name returns nullopt before SaveNewUser is reached, whereas the
// password question repeats until it succeeds. After saving, the registration modes go on to
// personal data and hand the record to the session; the command mode stops there and leaves the
// session's user alone.
constexpr int kNoRoomForUsers = 3;
constexpr int kNameNotUnique = 6;
constexpr int kRealNameTries = 3;

// A port of 0 means there is no line to check, so such a session never counts as disconnected.
bool CarrierGone() {
  return board::Program().linePort != 0 && board::BoardLine().CheckCarrier() == 0;
}

// The argument buffer is the starting name in every mode. From the command line it is accepted or
// refused without a question; otherwise AskName receives it and may replace it.
std::optional<std::string> NewName(int mode, std::uint16_t number) {
  std::string name = board::Program().argBuffer;
  if (mode == kCreateFromCommandLine) {
    if (parser::CheckNewName(name, number) == 0) return name;
    text::StdMessage(kNameNotUnique, true);
    return std::nullopt;
  }
  if (AskName(false, number, name) != 0) return std::nullopt;
  return name;
}

// The counter holds the failed attempts so far. Failures 1 and 2 print the reminder and ask again,
// failure 3 gives up, and a valid answer on the third attempt still succeeds.
bool AskRealNameThrice(std::string& realName) {
  for (int empty = 1; AskRealName(realName) != 0; ++empty) {
    if (empty == kRealNameTries) {
      term::OutErrPrintf("\nFör många felaktiga försök.\n"_cp437);
      return false;
    }
    term::OutErrPrintf("\nDu måste ange ditt riktiga namn.\n\n"_cp437);
  }
  return true;
}

void SaveNewUser(int mode, std::uint16_t number, const std::string& name, common::User& user) {
  term::OutStr("\nSparar...");
  CreateMailbox(number);
  // The name must be in the table before the confirmation below looks it up by number.
  board::Board().names.SetName(number, name);
  // Only the command mode releases the user's lists, because a registration goes on editing this
  // object and then moves it into the session.
  common::SaveUser(number, user, /*release=*/mode == kCreateByCommand);
  common::CountNewUser(board::Board().system.record, number);
  term::OutPrintf("\rAnvändare %s skapad.\n"_cp437, text::NameOf(number, 0, true, "").c_str());
  board::Log(board::kLogUser, "New user %s created\r\n", name.c_str());
}

}  // namespace

std::optional<std::uint16_t> CreateUser(int mode) {
  const bool registration = mode != kCreateByCommand;
  common::SystemRecord& system = board::Board().system.record;
  // The welcome screen is skipped while the store has no users.
  if (registration && system.TopUser > 0 && text::ShowSessionScreen("NEWMEMB", true) == 0)
    term::OutNewline();
  if (CarrierGone()) board::Quit(board::kExitSessionEnded);
  const std::optional<std::uint16_t> number = FreeUserNumber();
  if (!number) {
    text::StdMessage(kNoRoomForUsers, true);
    // A registering session has no user to continue as, so it ends, while the command simply
    // returns to its caller.
    if (registration) board::Quit(board::kExitFatal);
    return std::nullopt;
  }
  if (*number == common::kFirstUser) term::OutLine("Hell dig o MasterSysop!\n");
  const std::optional<std::string> name = NewName(mode, *number);
  if (!name) return std::nullopt;

  common::User user = common::NewUserFromDefault(*number, platform::NowSeconds(), system.GitCapacity);
  // The chosen name, cut to the maximum length, is the starting value for the real name question.
  user.record.RealName = name->substr(0, common::kMaxNameLength);
  // A caller whose terminal got its own set at login (UTF-8, IBM) keeps it;
  // the 7-bit login set leaves the default user's.
  const std::uint8_t loginSet = term::ProcessCharTables().currentCharset;
  if (registration && loginSet != term::kCharsetAscii) user.record.Charset = loginSet;
  if (!AskRealNameThrice(user.record.RealName)) return std::nullopt;
  term::OutNewline();
  while (!admin::ChangePassword(user.record.Password, *number, /*askOld=*/false)) term::OutNewline();

  SaveNewUser(mode, *number, *name, user);
  if (!registration) return number;
  term::OutNewline();
  EditPersonalData(user, /*withBirthday=*/true);
  // The move empties the local object, so it must come after the last use of it in
  // EditPersonalData.
  board::CurrentUser().user = std::move(user);
  board::CurrentUser().number = *number;
  return number;
}

}  // namespace kvix::admin
