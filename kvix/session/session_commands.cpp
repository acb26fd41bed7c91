// kvix/session/session_commands.cpp: the commands about the session and
// the user as a whole; the lists read the store and the session log and
// change nothing in them.
#include "kvix/session/session_commands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "common/session_log.h"
#include "common/system_record.h"
#include "common/user_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_log.h"
#include "kvix/board/current_user.h"
#include "kvix/board/exit_codes.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/quit.h"
#include "kvix/board/version_banner.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/dialogues.h"
#include "kvix/parser/line_editor.h"
#include "kvix/parser/user_flag_names.h"
#include "kvix/session/session_end.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/date_text.h"
#include "kvix/text/display_name.h"
#include "kvix/text/number_reading.h"
#include "kvix/text/screen_display.h"
#include "kvix/text/std_message.h"
#include "kvix/text/text_trim.h"
#include "platform/console/cp437_literal.h"
#include "platform/time/clock.h"

namespace kvix::session {

using namespace platform::cp437_literals;

namespace {

namespace term = kvix::terminal;

// Carries out the commands that concern the session or the user as a whole. The small handlers at
// the end turn a command row's argument into a call of the functions above them, which read their
// own arguments from argBuffer or through the parser. Several lists watch the terminal's
// outputAborted flag and stop when it is set. LogoutCommand saves no records itself: it logs the
// logoff and sets sessionState, which makes the session loop stop, except that a shutdown goes
// straight to Quit.
inline constexpr int kUnknownUser = 1;
inline constexpr std::uint16_t kLastListedUser = 511;

bool Aborted() { return term::ProcessOutput().State().outputAborted; }
std::uint16_t Me() { return board::CurrentUser().number; }
const common::UserRecord& MyRecord() { return board::CurrentUser().user.record; }

// The bit is a position to shift by, not a mask: ListPrivileges moves Privileges right by it and
// tests the lowest bit.
struct Privilege {
  unsigned bit;
  const char* name;
};
// The order here is the order on screen and gives the entry numbers, which differ from the bits:
// entry 2 tests bit 6 and entry 3 tests bit 0. Moving a row renumbers the list without changing
// what is stored.
constexpr Privilege kPrivileges[] = {
    {1, "Rätt att ropa på Sysop"_cp437},      {6, "Rätt att skapa lokala möten"_cp437},
    {0, "Rätt att skapa echomöte"_cp437},       {2, "Rätt att störa Sysop"_cp437},
    {3, "Rätt att skriva nätbrev"_cp437},       {4, "Rätt att skriva crash mail"_cp437},
    {5, "Rätt att göra file request / file attach"_cp437},
};

void ShowEntryNumber(bool numbered, int number) {
  if (numbered) term::OutPrintf("%2hd)", static_cast<short>(number));
  else term::OutStr(" ");
}

void ShowSessionRecord(const common::SessionLogRecord& r) {
  term::SetColour(13);
  term::OutPrintf("%-14s %3hd min ", text::DateText(r.start).c_str(), static_cast<short>(r.minutes));
  term::SetColour(14);
  term::OutPrintf("%4hdl %3hds  ", static_cast<short>(r.textsRead), static_cast<short>(r.textsWritten));
  term::SetColour(15);
  // A session log entry holds the open marker from login until the logoff rewrites it, so
  // "<Error>" also appears for a session that has not been closed. Zero means a local session, and
  // other values are printed as the line speed.
  if (r.connection == 0) term::OutStr("<Lokalt>");
  else if (r.connection == common::kConnectionOpen) term::OutStr("<Error> ");
  else term::OutPrintf("%5ubps", static_cast<unsigned>(r.connection));
  term::SetColour(16);
  term::OutPrintf("  %s\n", text::NameOf(r.user, 0, true, "").c_str());
}

// The argument user of "U" commands: -1 when the command ends here.
int UserArgument() {
  // If getArg succeeds but leaves this at -1, no user was named and the current user is meant.
  // Callers treat any negative result as the end of the command.
  int user = -1;
  if (!parser::getArg("U", {&user})) return -2;
  return user < 0 ? Me() : user;
}

}  // namespace

// Walks the session log from the newest entry backwards. Mode 0 takes a count or a user from
// argBuffer; the other modes stop at the current user's own previous session, and mode 2 also
// stops after five entries.
void ListLast(int mode) {
  const auto records = common::ReadSessionLog();
  if (!records) {
    term::OutErrPrintf("%s", "LASTUSER.DAT existerar inte.\n");
    return;
  }
  std::size_t limit = 0;  // 0 = none
  int onlyUser = -1;
  if (mode == 0) {
    const std::string_view argument = text::TrimmedView(board::Program().argBuffer);
    // The digit test keeps names away from ReadLong. "25" gives a limit of 25, while "0" sets no
    // limit and goes on to the user lookup below.
    const auto n = (!argument.empty() && argument[0] >= '0' && argument[0] <= '9') ? text::ReadLong(argument) : std::nullopt;
    if (n && *n > 0) {
      limit = static_cast<std::size_t>(*n);
    } else if (!argument.empty()) {
      int user = -1;
      if (!parser::getArg("U", {&user})) return;
      onlyUser = user;
    }
  } else if (mode == 2) {
    limit = 5;
  }
  // The newest entry is this session's own and is not listed, so with fewer than two there is
  // nothing to show. This also keeps size() - 1 below from wrapping on an empty log.
  if (records->size() < 2) return;
  std::size_t counted = 0;
  std::size_t read = 0;
  // The decrement happens in the test, so the last entry is skipped and index 0 is still visited:
  // with 4 entries i takes the values 2, 1 and 0.
  for (std::size_t i = records->size() - 1; i-- > 0;) {
    // The limit counts entries read, not lines shown. With a limit of 5 and two entries from users
    // no longer in use, three lines appear.
    if (limit != 0 && read == limit) break;
    ++read;
    const common::SessionLogRecord& r = (*records)[i];
    if (mode != 0 && r.user == Me()) break;
    // Counted before the name check, so the closing message appears only when the very first entry
    // looked at was the user's own, not when other callers were merely skipped.
    ++counted;
    if (onlyUser >= 0 && r.user != onlyUser) continue;
    if (!board::Board().names.IsInUse(r.user)) continue;
    ShowSessionRecord(r);
    if (Aborted()) break;
  }
  term::SetColour(0);
  if (mode != 0 && counted == 0) term::OutLine("Senast här var du själv."_cp437);
}

void ListFlags() {
  const int user = UserArgument();
  if (user < 0) return;
  // The current user's record is taken from memory because it can hold changes not yet saved;
  // another user's is loaded from the store.
  const common::UserRecord record = user == Me() ? MyRecord()
      : common::LoadUser(static_cast<std::uint16_t>(user), common::kRecordOnly, 0).record;
  term::OutPrintf("Flaggor för %s\n\n"_cp437, text::NameOf(static_cast<std::uint16_t>(user), 0, true, "").c_str());
  for (unsigned bit : parser::kUserFlagOrder) {
    if (Aborted()) break;
    const bool on = common::HasUserFlag(record, static_cast<common::UserFlag>(bit));
    term::OutHiPrintf(1, 0, "  %s  ~%s\n", on ? "På"_cp437 : "Av", parser::kUserFlagNames[bit].longName);
  }
}

// User 0 stands for the default user and gets its own heading. The return value is the number of
// the last entry, whether or not numbers were shown.
int ListPrivileges(const common::UserRecord& record, std::uint16_t user, bool numbered) {
  if (user == 0) term::OutStr("Default user\n\n");
  else term::OutPrintf("Privilegier för %s\n\n"_cp437, text::NameOf(user, 0, true, "").c_str());
  int n = 0;
  for (const Privilege& p : kPrivileges) {
    ShowEntryNumber(numbered, ++n);
    const bool yes = (record.Privileges >> p.bit) & 1U;
    term::OutHiPrintf(1, 0, " %s  ~%s\n", yes ? "Ja " : "Nej", p.name);
  }
  return n;
}

int ListSysFlags(bool numbered) {
  int n = 0;
  for (const common::SysFlagInfo& f : common::kSysFlagTable) {
    ShowEntryNumber(numbered, ++n);
    // Here the bit is a mask tested directly, unlike the shift positions in kPrivileges.
    const bool yes = board::Board().system.record.SysFlags & f.bit;
    term::OutHiPrintf(1, 0, " %s  ~%s\n", yes ? "Ja " : "Nej", std::string(f.name).c_str());
  }
  return n;
}

void ShowVersion(bool details) {
  term::OutStr(board::kVersionLine);
  term::OutLine(board::kRightsLine);
  if (!details) return;
  term::OutPrintf("\nKompilerad med %s %s", "GNU", "C++ " __VERSION__);
  term::OutPrintf(" för %s.\n"_cp437, "V20");
}

void ShowTime() {
  if (text::ShowSessionScreen("TIME", true) == 0) return;
  // Without the sysop's screen the caller still learns the time.
  term::OutPrintf("Klockan är %s.\n"_cp437, text::DateTimeText(platform::NowSeconds(), true).c_str());
}

// Has two forms. An argument starting with a digit, '<' or '>' selects by privilege level;
// anything else goes to the parser's user lookup.
void ListUsers() {
  const std::string argument(text::TrimmedView(board::Program().argBuffer));
  const char first = argument.empty() ? '\0' : argument.front();
  // "5" lists users at level 5, "<5" those below it and ">5" those above. Spaces after the sign
  // are allowed, and the level must be from 1 to 10.
  if (first == '<' || first == '>' || (first >= '0' && first <= '9')) {
    std::string_view rest = argument;
    if (first == '<' || first == '>') rest.remove_prefix(1);
    rest = text::TrimmedView(rest);
    if (rest.empty() || rest.front() < '0' || rest.front() > '9') {
      term::OutErrPrintf("%s", "Felaktigt format, privnivå måste anges.\n"_cp437);
      return;
    }
    const auto level = text::ReadLong(rest);
    if (!level || *level < 1 || *level > 10) {
      term::OutErrPrintf("%s", "Felaktigt format, privnivå felaktig.\n"_cp437);
      return;
    }
    int count = 0;
    // Each number in use costs a load from the store, so the abort flag is tested before every
    // user. After an abort the total covers only the users shown so far.
    for (std::uint16_t u = 1; u <= kLastListedUser && !Aborted(); ++u) {
      if (!board::Board().names.IsInUse(u)) continue;
      const int l = common::LoadUser(u, common::kRecordOnly, 0).record.Level;
      if ((first == '<' && l < *level) || (first == '>' && l > *level) || (first != '<' && first != '>' && l == *level)) {
        term::OutPrintf("%s\n", text::NameOf(u, 0, true, "").c_str());
        ++count;
      }
    }
    if (count == 0) term::OutErrPrintf("%s", "Hittade ingen användare som matchade privnivån.\n"_cp437);
    else term::OutPrintf("\n%d användare.\n"_cp437, count);
    return;
  }
  // The lookup prints the matches itself and returns how many there were, so only the total or the
  // error is left to write here.
  const int listed = parser::getObj(argument, parser::kObjUser, parser::kLookupList);
  if (listed <= 0) text::StdMessage(kUnknownUser, true);
  else term::OutPrintf("%d användare.\n"_cp437, listed);
}

// Kinds 0 to 2 may ask first and then show a farewell screen, kind 3 goes straight to the log line
// and the state change, and kind 4 asks and then ends the whole program. Answering no returns with
// sessionState untouched, so the session goes on.
void LogoutCommand(std::uint16_t kind) {
  board::ProgramSettings& s = board::Program();
  if (kind <= 2) {
    // Kind 1 needs no question when the line stays up afterwards. Experts skip it for kinds 0 to
    // 2, but only when argBuffer is empty.
    const bool noQuestion = (!s.hangupAtLogout && kind == 1) ||
                            (s.argBuffer.empty() && common::HasUserFlag(MyRecord(), common::UserFlag::kExpert));
    if (!noQuestion) {
      const char* question = kind == 2 ? "Vill du verkligen börja om?"_cp437 : "Vill du verkligen logga ut?";
      if (!parser::YesNo(question, 0, 1)) return;
      term::OutNewline();
    }
    // BYEBYE is for kinds 1 and 2 while no hangup is set. Kind 0 always takes the other branch and
    // turns the hangup on, which Quit reads when it decides whether to lower DTR.
    if (!s.hangupAtLogout && kind != 0) {
      text::ShowSessionScreen("BYEBYE", true);
    } else {
      text::ShowSessionScreen("LOGOUT", true);
      s.hangupAtLogout = true;
    }
  } else if (kind == 4) {
    if (!parser::YesNo("Hoppa ut till DOS?", 0, 1)) return;
    term::OutNewline();
    s.hangupAtLogout = true;
    // Quit does not return, so the log line and the state have to be set before it.
    LogLoggedOff();
    s.sessionState = 1;
    board::Quit(board::kExitShutdown);
  }
  LogLoggedOff();
  // The main loop reads 2 as a wish for a new login and 1 as the end of the run.
  s.sessionState = kind == 2 ? 2 : 1;
}

void ListLastCommand(std::uint16_t mode) { ListLast(mode); }
void ListFlagsCommand(std::uint16_t) { ListFlags(); }
void ListPrivilegesCommand(std::uint16_t) {
  const int user = UserArgument();
  if (user < 0) return;
  const common::UserRecord record = user == Me() ? MyRecord()
      : common::LoadUser(static_cast<std::uint16_t>(user), common::kRecordOnly, 0).record;
  ListPrivileges(record, static_cast<std::uint16_t>(user), false);
}
void ListSysFlagsCommand(std::uint16_t) { ListSysFlags(false); }
void VersionCommand(std::uint16_t details) { ShowVersion(details != 0); }
void ListUsersCommand(std::uint16_t) { ListUsers(); }
void TimeCommand(std::uint16_t) { ShowTime(); }

}  // namespace kvix::session
