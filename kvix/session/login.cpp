// kvix/session/login.cpp: the login: the first user of an empty store (only
// from the console or this machine), a login from the command line or the
// name and password dialogue, then the session's start. Three wrong pairs
// end the call (an empty name, "?" and "ny" are no attempt), and a typed
// password is wiped when its attempt ends, whichever way.
#include "kvix/session/login.h"

#include <chrono>
#include <filesystem>
#include <optional>

#include "common/board_options.h"
#include "common/lock_files.h"
#include "common/system_record.h"
#include "common/user_store.h"
#include "kvix/admin/create_user.h"
#include "kvix/admin/password.h"
#include "kvix/board/anonymous_name.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_line.h"
#include "kvix/board/board_log.h"
#include "kvix/board/current_user.h"
#include "kvix/board/exit_codes.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/quit.h"
#include "kvix/board/session_view.h"
#include "kvix/board/version_banner.h"
#include "kvix/fidonet/emsi_sequence.h"
#include "kvix/fidonet/iemsi_handshake.h"
#include "kvix/parser/dialogues.h"
#include "kvix/parser/key_wait.h"
#include "kvix/parser/line_editor.h"
#include "kvix/parser/object_lookup.h"
#include "kvix/session/chat.h"
#include "kvix/session/console_status.h"
#include "kvix/session/session_loop.h"
#include "kvix/session/sysop_keys.h"
#include "kvix/terminal/login_charset.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/char_class.h"
#include "kvix/text/display_name.h"
#include "kvix/text/screen_display.h"
#include "kvix/text/text_case.h"
#include "platform/console/cp437_literal.h"
#include "platform/time/clock.h"

namespace kvix::session {

using namespace platform::cp437_literals;

namespace {

namespace term = kvix::terminal;

constexpr int kAttempts = 3;
constexpr std::size_t kNameInput = 35;
constexpr int kOperatorLevel = 9;
constexpr int kGuestLevel = 1;
constexpr int kRookieLogins = 6;
constexpr char kNewsFile[] = "news.txt";

// The first name prompt of the process watches for an EMSI request.
bool firstPrompt = true;

const common::SystemRecord& System() { return board::Board().system.record; }
bool SysFlag(std::uint16_t bit) { return (System().SysFlags & bit) != 0; }

// Quit hangs up at once: what was said last must reach the caller first.
[[noreturn]] void LoginFailed() {
  term::ProcessOutput().DrainOutput();
  board::Quit(board::kExitLoginFailed);
}

// The display preferences follow the user who is logged in.
void UpdateView() {
  const board::CurrentUserState& current = board::CurrentUser();
  board::SessionView& view = board::CurrentView();
  const common::UserRecord& r = current.user.record;
  view.userNumber = current.number;
  view.showUserNumbers = common::HasUserFlag(r, common::UserFlag::kUserNumbers);
  view.showConfNumbers = common::HasUserFlag(r, common::UserFlag::kConfNumbers);
  view.isoDates = common::HasUserFlag(r, common::UserFlag::kIsoDates);
}

void BecomeCurrentUser(std::uint16_t number, common::User&& user) {
  board::CurrentUserState& current = board::CurrentUser();
  current.user = std::move(user);
  current.number = number;
  UpdateView();
}

// Before anybody is known: the board's setting, or the caller's terminal
// type (a caller whose terminal speaks UTF-8 reads the login in it). At the
// console the set only matters for the line, which there is none: "ASCII".
std::uint8_t LoginCharset() {
  platform::FossilPort* port = board::BoardLine().Port();
  if (board::Program().linePort == 0 || port == nullptr) return term::kCharsetAscii;
  return term::LoginCharset(common::ReadBoardOptions(".").loginCharset, port->Caller().terminalType);
}

void PrepareTerminal() {
  if (board::Program().linePort != 0) {
    if (SysFlag(common::kSysKeyboardLocked)) {
      board::CurrentUser().consoleKeyboardLocked = true;
      parser::ProcessKeyWait().Flags().consoleLocked = true;
    }
    if (!SysFlag(common::kSysSnoop)) term::ProcessOutput().State().localEcho = false;
  }
  term::SetCharset(LoginCharset());
  term::ResetColour(term::kSlotNormal);
  term::ProcessOutput().SetAbortKeys(false);
}

// Only the sysop may make an empty store his own: at the console, or from a
// call on this machine. Anybody else would become master sysop of a board
// that was merely left running before its first login.
bool MayBecomeFirstUser() { return board::Program().linePort == 0 || board::BoardLine().LocalCaller(); }

bool RegisterFirstUser() {
  term::OutNewline();
  board::Program().argBuffer.clear();
  if (!MayBecomeFirstUser()) {
    term::OutStr(kNotSetUpText);
    board::Log(board::kLogError, "Caller refused: the board has no users yet\r\n");
    LoginFailed();
  }
  if (!admin::CreateUser(admin::kCreateSelf)) LoginFailed();
  return true;
}

// The -u login; nullopt when the system flag does not allow it.
std::optional<bool> CommandLineLogin() {
  firstPrompt = false;
  std::string name = board::Program().argBuffer;
  board::Program().argBuffer.clear();
  if (!SysFlag(common::kSysAllowCommandLineLogin)) return std::nullopt;
  const int found = parser::GetObj(name, parser::kObjUser, parser::kLookupSilent);
  if (found > 0) {
    const auto number = static_cast<std::uint16_t>(found);
    BecomeCurrentUser(number, common::LoadUser(number, common::kAllParts, System().GitCapacity));
    return false;
  }
  term::OutNewline();
  board::Program().argBuffer = name;
  if (!admin::CreateUser(admin::kCreateFromCommandLine)) LoginFailed();
  return true;
}

struct PasswordInput {
  PasswordInput() { text.reserve(32); }
  ~PasswordInput() { parser::WipeText(text); }
  std::string text;
};

// An account without a password opens on its name alone at the console,
// and over the line only for a guest (level 1): a store brought from
// elsewhere, or a password blanked by an operator, must not let any caller
// in as its sysop. Such an account is otherwise refused like a wrong
// password, so the dialogue does not tell which accounts have none.
bool EntersWithoutPassword(const common::UserRecord& r) {
  return board::Program().linePort == 0 || r.Level == kGuestLevel;
}

// One name and password pair. True when the user is now logged in; the
// answer for a wrong name and a wrong password is the same.
bool TryNameAndPassword(const std::string& typed, PasswordInput& password) {
  const int found = parser::GetObj(typed, parser::kObjUser, parser::kLookupSilent);
  std::optional<common::User> user;
  if (found > 0) {
    const auto number = static_cast<std::uint16_t>(found);
    user = common::LoadUser(number, common::kAllParts, System().GitCapacity);
    if (user->record.Password.empty() && EntersWithoutPassword(user->record)) {
      BecomeCurrentUser(number, std::move(*user));
      return true;
    }
  }
  if (password.text.empty())
    parser::Getln(password.text, admin::kTypedPasswordLimit, "ocelpr", {std::string_view("Lösenord    : "_cp437)});
  if (!user) {
    // Hashed all the same, so an unknown name takes as long as a known one.
    admin::CheckPassword(std::string(admin::kPasswordFieldLength, '\0'), password.text, 0);
    return false;
  }
  const auto number = static_cast<std::uint16_t>(found);
  // An empty field never matches, but the typed text is hashed all the same.
  if (!admin::CheckPassword(user->record.Password, password.text, number)) {
    if (user->record.Password.empty())
      board::Log(board::kLogError,
                 "%s has no password and was refused over the line; "
                 "set one at the console or with kvixsetup passwd\r\n",
                 text::NameOf(number, 0, false, "").c_str());
    return false;
  }
  BecomeCurrentUser(number, std::move(*user));
  return true;
}

void ShowLoginError() {
  term::OutNewline();
  if (text::ShowSessionScreen("LOGINERR", true) != 0) term::OutLine("Felaktigt namn eller lösenord."_cp437);
  term::OutNewline();
}

// The caller's terminal may log in by interactive EMSI at the first name
// prompt; over the line only, the console has no terminal to answer.
void InstallEmsiHooks() {
  parser::EmsiHooks& hooks = parser::ProcessEmsiHooks();
  hooks = parser::EmsiHooks{};
  if (board::Program().linePort == 0) return;
  hooks.sendRequest = [] { fidonet::SendEmsi(fidonet::kEmsiIrq); };
  hooks.runHandshake = [] {
    fidonet::IemsiUser user;
    const bool done = fidonet::IemsiHandshake(user);
    if (done) {
      EmsiLogin& login = ProcessEmsiLogin();
      login.present = true;
      login.name = user.name;
      login.password = user.password;
      login.alias = user.alias;
      login.telephone = user.telephone;
    }
    parser::WipeText(user.password);
    return done;
  };
}

bool IsUsersName(std::string_view name) {
  const board::BoardData& b = board::Board();
  for (std::uint16_t u = 1; u <= b.system.record.TopUser; ++u)
    if (!b.names.IsFree(u) && text::StrICmp(b.names.Name(u), name) == 0) return true;
  return false;
}

// An alias from the caller's terminal is taken as the anonymous name only
// under the rules of a typed one: name characters, and nobody's name. It is
// kept only for the user who logged in with it.
void TakeEmsiAlias() {
  std::string& alias = ProcessEmsiLogin().alias;
  if (!alias.empty() && text::AllInClass(alias, parser::kNameClass) && !IsUsersName(alias))
    board::AnonymousName() = alias;
  alias.clear();
}

// The name/password dialogue; returns whether the user is new.
bool LoginDialogue() {
  if (!SysFlag(common::kSysClosed)) term::OutStr("\nAnge NY som användarnamn om du är en ny användare."_cp437);
  int attemptsLeft = kAttempts;
  while (true) {
    if (attemptsLeft == 0) {
      term::OutStr("\n%%% För många felaktiga försök, du blir utloggad."_cp437);
      LoginFailed();
    }
    term::OutNewline();
    std::string name;
    PasswordInput password;
    parser::Getln(name, kNameInput, firstPrompt ? "cprm" : "cpr", {std::string_view("Användarnamn: "_cp437)});
    firstPrompt = false;
    if (name.empty()) {
      EmsiLogin& emsi = ProcessEmsiLogin();
      if (!emsi.present) continue;
      password.text = emsi.password;
      parser::WipeText(emsi.password);
      name = emsi.name;
      emsi.present = false;
      board::BoardLine().Purge();
    } else if (name == "!") {
      LoginFailed();
    } else if (name == "?") {
      text::ShowSessionScreen("LOGINHLP", true);
      continue;
    } else if (text::StrICmp(name, "ny") == 0) {
      if (NewUserQuestion("")) return true;
      continue;
    }
    --attemptsLeft;
    if (TryNameAndPassword(name, password)) return false;
    ProcessEmsiLogin().alias.clear();
    ShowLoginError();
    if (NewUserQuestion(name)) return true;
  }
}

std::optional<std::uint32_t> ModifiedSeconds(const std::filesystem::path& file) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(file, ec);
  if (ec) return std::nullopt;
  const auto sys = std::chrono::file_clock::to_sys(written);
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count());
}

void SetTimeLimit(const common::UserRecord& r, std::uint16_t number) {
  board::CurrentUserState& current = board::CurrentUser();
  if (current.limitSetFor == number) return;
  board::ProgramSettings& s = board::Program();
  const std::uint32_t now = platform::NowSeconds();
  s.sessionEnd = now + 60u * common::SessionMinutesOf(System(), r.Level);
  if (s.sessionEnd > s.externalLimit) {
    const std::uint32_t left = s.externalLimit > now ? s.externalLimit - now : 0;
    term::OutErrPrintf("\nDin systemtid har justerats till %d minuter.\n", static_cast<int>(left / 60));
    s.sessionEnd = s.externalLimit;
  }
  current.limitSetFor = number;
}

void OperatorNotices(const common::UserRecord& r) {
  if (r.Level < kOperatorLevel) return;
  if (common::TakeRepairNotice()) {
    term::SetColour(term::kSlotWarning);
    term::OutStr(common::kRepairNoticeText);
    term::SetColour(term::kSlotNormal);
    term::ProcessOutput().PagePause();
  }
  if (common::KvixNearlyFull(System())) {
    term::SetColour(term::kSlotWarning);
    term::OutStr(common::kKvixNearlyFullText);
    term::SetColour(term::kSlotNormal);
    term::ProcessOutput().PagePause();
  }
}

void ShowNews(const common::UserRecord& r) {
  const std::filesystem::path news = kNewsFile;
  const auto modified = ModifiedSeconds(news);
  if (!modified || *modified <= r.LastOn) return;
  term::OutNewline();
  text::ShowPlainText(news);
  if (!term::ProcessOutput().State().outputAborted) term::ProcessOutput().PagePause();
  term::ProcessOutput().State().outputAborted = false;
}

void WelcomeScreens(const common::UserRecord& r, std::uint16_t number) {
  term::OutNewline();
  text::ShowSessionScreen("USR" + std::to_string(number), false);
  if (r.LoginCount == 1) text::ShowSessionScreen("FIRST", false);
  else text::ShowSessionScreen("WELCOME", true);
  term::OutNewline();
  if (r.LoginCount < kRookieLogins) text::ShowSessionScreen("ROOKIE", false);
  term::OutNewline();
  if (common::HasUserFlag(r, common::UserFlag::kBulletin)) text::ShowSessionScreen("BULLETIN", true);
  term::OutNewline();
  if (r.Level == kGuestLevel) text::ShowSessionScreen("GUEST", true);
  term::OutNewline();
}

void ApplyUserTerminal(const common::UserRecord& r) {
  term::ProcessOutput().SetTerminal({r.TermType, r.ScreenLines, r.Charset, r.TermFlags, r.IdleMinutes});
  term::SetCharset(r.Charset);
}

}  // namespace

EmsiLogin& ProcessEmsiLogin() {
  static EmsiLogin login;
  return login;
}

int NewUserQuestion(std::string_view name) {
  const bool loggedIn = board::CurrentUser().number != 0;
  if (!name.empty() && parser::YesNo("Vill du logga in som ny användare"_cp437, 0, 1) == 0) return loggedIn ? 1 : 0;
  if (SysFlag(common::kSysClosed)) {
    text::ShowSessionScreen("PRIVATE", true);
    return 0;
  }
  board::Log(board::kLogUser, "New user logged on\r\n");
  term::OutNewline();
  board::Program().argBuffer = std::string(name);
  admin::CreateUser(admin::kCreateSelf);
  board::Program().argBuffer.clear();
  return board::CurrentUser().number != 0 ? 1 : 0;
}

void Login() {
  ResetSysopLocks();
  ResetYells();
  PrepareTerminal();
  ShowLoginStatus();
  board::ClearCurrentUser();
  board::CurrentView() = board::SessionView{};
  ProcessEmsiLogin() = EmsiLogin{};
  text::ShowSessionScreen("LOGO", true);
  term::OutNewline();
  term::OutStr(board::VersionBannerText());

  bool newUser = false;
  if (System().UserCount == 0) {
    newUser = RegisterFirstUser();
  } else if (const auto viaCommandLine = board::Program().argBuffer.empty() ? std::nullopt : CommandLineLogin()) {
    newUser = *viaCommandLine;
  } else {
    InstallEmsiHooks();
    newUser = LoginDialogue();
    parser::ProcessEmsiHooks() = parser::EmsiHooks{};
  }
  const std::uint16_t number = board::CurrentUser().number;
  UpdateView();
  board::Log(board::kLogUser, "User %s logged on\r\n", text::NameOf(number, 0, false, "").c_str());
  StartSession(newUser);
}

void StartSession(bool newUser) {
  SessionBegin();
  TakeEmsiAlias();  // after the session's start, which forgets any earlier name
  const std::uint16_t number = board::CurrentUser().number;
  if (newUser) {
    term::OutNewline();
    text::ShowSessionScreen("LOGIN1", true);
  }
  term::ResetColour(term::kSlotNormal);
  ApplyUserTerminal(board::CurrentUser().user.record);
  SetTimeLimit(board::CurrentUser().user.record, number);
  ShowSessionStatus();
  OperatorNotices(board::CurrentUser().user.record);
  ShowNews(board::CurrentUser().user.record);
  WelcomeScreens(board::CurrentUser().user.record, number);
  board::CurrentUser().user.UserDirty |= common::kUserChanged;
}

}  // namespace kvix::session
