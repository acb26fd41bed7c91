// kvix/session/session_loop.cpp: the session at the main prompt: the
// bookkeeping after login, then prompt, match and run one row per turn
// until the session ends; a row without a handler answers "Kommandot ej
// implementerat.".
#include "kvix/session/session_loop.h"

#include <cstdio>
#include <cstdlib>

#include "common/conference_store.h"
#include "common/session_log.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_start.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/command_matching.h"
#include "kvix/parser/command_table.h"
#include "kvix/parser/line_editor.h"
#include "kvix/reading/conference_lists.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/reading/default_command.h"
#include "kvix/reading/membership.h"
#include "kvix/session/command_handlers.h"
#include "kvix/session/session_commands.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "kvix/text/format.h"
#include "platform/console/cp437_literal.h"
#include "platform/time/clock.h"

namespace kvix::session {

using namespace platform::cp437_literals;

namespace {

namespace term = kvix::terminal;
using board::Tables;

// Runs a logged-in user's session at the main prompt. SessionBegin sets the session values and
// tables after login; RunSessionLoop then does the opening steps and repeats SessionTurn until a
// command makes sessionState nonzero. Each turn picks a default row, shows the prompt and passes
// the typed line to ActOnLine, which runs a row through RunRow, or in read-all mode runs the
// default without asking. CheckConfAccess surrounds each row, so a user who loses the right to a
// conference is moved out of it.
inline constexpr int kNonsenseReplies = 20;
inline constexpr std::int16_t kConsoleScreenHeight = 23;
inline constexpr std::size_t kPromptRoom = 76;

// Entry 0 is a format that takes the typed line; the other twenty are printed as they stand. A new
// reply needs kNonsenseReplies raised to match.
constexpr const char* kNonsense[kNonsenseReplies + 1] = {
    "Monkey + keyboard = '%s'.",
    "REDO FROM START",
    "Guru Meditation",
    "Segmentation fault (core dumped)",
    "Foo?",
    "Parity Error at 4711:4269",
    "Keyboard not found - press F1 to continue",
    "NO CARRIER",
    "Say what?",
    "Nothing to do.",
    "Abort, Retry, Panic?",
    "You can't be serious.",
    "The number can not be completed as dialed.",
    "2 + 2 = 5",
    "No comprende.",
    "Syntax error in line 10",
    "Duh?",
    "General DOS failure - Abort, Retry, Warp?",
    "Är du man eller moped?"_cp437,
    "SKIT SKIT SKIT <tm>",
    "WIN95 - Abort, Ignore, Warp",
};

common::User& TheUser() { return board::CurrentUser().user; }
std::uint16_t Me() { return board::CurrentUser().number; }
bool Flag(common::UserFlag flag) { return common::HasUserFlag(TheUser().record, flag); }
term::OutputState& OutState() { return term::ProcessOutput().State(); }

// The index is not checked here, so callers must pass a valid row; RunRow rejects negative ones
// first.
const parser::CommandRecord& Row(int row) { return parser::CommandTable()[static_cast<std::size_t>(row)]; }

// If the first access check fails, the user has just been moved elsewhere and the command is
// dropped rather than run in the wrong place. The second check catches a handler that changed the
// conference or the rights.
void RunRow(int row) {
  if (row < 0 || !CheckConfAccess()) return;
  const parser::CommandRecord& r = Row(row);
  if (r.handler == nullptr) {
    term::OutErrPrintf("%s", "Kommandot ej implementerat.\n");
  } else {
    r.handler(r.arg);
  }
  CheckConfAccess();
}

void RunNamedRow(std::string_view matchName) { RunRow(parser::FindRow(matchName)); }

// Reports counts that contradict each other but repairs nothing, and the turn goes on.
void CheckCounts() {
  const int cn = Tables().currentConf;
  const common::ReadCounts& counts = Tables().counts;
  // Must come before the lookups below, since cn indexes the count arrays.
  if (cn < 0 || cn > 768) {
    term::OutErrPrintf("%%%%%% Internal error: cn = %d\n\n", cn);
    return;
  }
  const auto c = static_cast<std::size_t>(cn);
  if (counts.nMsgs[c] == common::kCountUnknown) {
    term::OutErrPrintf("%%%%%% Internal error: nMsgs[%hd] = ERR_LOCAL\n\n", static_cast<short>(cn));
  } else if (counts.nMsgs[c] < 0) {
    term::OutErrPrintf("%%%%%% Internal error: nMsgs[cn] = %d, cn = %d\n\n", counts.nMsgs[c], cn);
  }
  if (counts.nRead[c] < 0) {
    term::OutErrPrintf("%%%%%% Internal error: nRead[cn] = %d, cn = %d\n\n", counts.nRead[c], cn);
  }
  // Tested only for a valid nMsgs, so a bad one is not reported twice. For example, 10 texts with
  // 12 read gives -2 and is reported.
  if (counts.nMsgs[c] >= 0 && counts.nMsgs[c] - counts.nRead[c] < 0) {
    term::OutErrPrintf("%%%%%% Internal error: nMsgs[cn] - nRead[cn] = %d, cn = %d\n\n",
                       counts.nMsgs[c] - counts.nRead[c], cn);
  }
}

// The count at the prompt: what is left of the first non-empty queue, else
// the unread texts here.
std::size_t PromptCount() {
  const board::ReadingState& r = board::Reading();
  if (!r.selected.Empty()) return r.selected.Left();
  if (!r.searched.Empty()) return r.searched.Left();
  if (!r.marked.Empty()) return r.marked.Left();
  const std::uint16_t c = Tables().currentConf;
  // The clamp matters because a negative count turned into size_t would show as an enormous number
  // at the prompt.
  return Tables().counts.IsKnown(c) ? static_cast<std::size_t>(std::max(0, Tables().Unread(c))) : 0;
}

// The count is added only if the user wants it, a conference with texts is current and something
// is left: a row named X with 12 left gives "X <12>", with none left just "X".
std::string PromptText(int row) {
  std::string text = Row(row).displayName;
  const std::uint16_t c = Tables().currentConf;
  if (Flag(common::UserFlag::kUnreadAtPrompt) && c != 0 && Tables().current.ConfTexts > 0) {
    if (const std::size_t n = PromptCount(); n > 0) text = text::Format("%s <%zu>", text.c_str(), n);
  }
  return text;
}

char PromptSign() {
  const std::uint8_t rights = Tables().rights[Tables().currentConf];
  // The unknown marker is ruled out first so that its bits are not taken for real rights.
  return (rights != board::kRightsUnknown && (rights & common::kRightAdminister)) ? '=' : '-';
}

void UnknownCommand(const std::string& line) {
  if (Flag(common::UserFlag::kSerious)) {
    term::OutErrPrintf("%s", "Felaktigt kommando.\n");
    return;
  }
  // The remainder is from 0 to 20, so every reply can come up, including entry 0 that quotes the
  // line.
  term::OutErrStr(NonsenseReply(std::rand() % (kNonsenseReplies + 1), line));
  term::OutNewline();
}

// Tries the short forms before the command table: an empty line runs the default row, '#' and
// digits lead to texts, and '-' and '+' are commands by themselves. Only what is left goes to
// MatchCommand.
void ActOnLine(const std::string& line, int defaultRow) {
  std::string& argBuffer = board::Program().argBuffer;
  if (line.empty()) {
    term::OutNewline();
    RunRow(defaultRow);
    return;
  }
  // A line starting with a full stop is ignored, without even a newline.
  if (line.front() == '.') return;
  term::OutNewline();
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (line.front() == '#') {
    // "#12" keeps its sign and is passed on whole, while "#abc" is passed on as "abc".
    argBuffer = (line.size() > 1 && digit(line[1])) ? line : line.substr(1);
    RunNamedRow("brev");
  } else if (digit(line.front())) {
    argBuffer = line;
    RunNamedRow("läsa"_cp437);
    // Cleared so that the number is not taken as an argument by a later command.
    argBuffer.clear();
  } else if (line == "-") {
    argBuffer.clear();
    RunNamedRow("återse kommenterade"_cp437);
  } else if (line == "+") {
    argBuffer.clear();
    reading::NextConf(false);
  } else {
    const int row = parser::MatchCommand(line, parser::CommandTable(), TheUser().record.Level, argBuffer);
    // Only kNoMatch is answered as an unknown command; other negative results end the turn with
    // nothing more said here.
    if (row >= 0) RunRow(row);
    else if (row == parser::kNoMatch) UnknownCommand(line);
  }
}

// Adds the user to each automatic conference that is in use and not yet in the member list. A
// conference that cannot be loaded is skipped and tried again at the next login.
void JoinObligatoryConferences() {
  bool joined = false;
  const auto& autoConfs = board::Board().system.record.AutoConfs;
  for (std::size_t i = 0; i < common::kAutoConfsReadAtLogin; ++i) {
    const std::uint16_t c = autoConfs[i];
    if (c == 0 || !board::Board().names.IsInUse(c) || !TheUser().memberList) continue;
    if (common::FindMember(TheUser(), c)) continue;
    common::ConferenceRecord record;
    if (board::BoardConferences().LoadConf(c, record, common::kConfTextList | common::kConfRightsList) != 0)
      continue;
    reading::ComputeCounts(c);
    // Membership is kept on two sides, the conference's member bit and the user's own list, and
    // both have to change together. The conference is saved a few lines down; the user's side is
    // written when the user is saved.
    common::SetMemberBit(record, Me(), true);
    record.ConfDirty |= common::kConfRecordChanged;
    common::AddMember(TheUser(), c);
    term::OutErrPrintf("Du är nu medlem i det obligatoriska mötet %s\n"_cp437, text::ConfNameOf(Me(), c, 0, false).c_str());
    board::BoardConferences().ucSaveConf(c, record, true);
    // Points at the last place in the list: with 4 memberships the cursor becomes 3.
    board::Tables().membershipCursor = static_cast<int>(TheUser().memberList->size() - 1);
    joined = true;
  }
  if (joined) term::OutNewline();
}

void ShowNewConferences() {
  bool any = false;
  // Still the time of the previous session, because LastOn is not moved forward until the logoff.
  const std::uint32_t lastOn = TheUser().record.LastOn;
  for (std::uint16_t c = common::kFirstConference; c <= common::kLastConference; ++c) {
    if (!board::Board().names.IsInUse(c)) continue;
    common::ConferenceRecord record;
    if (board::BoardConferences().LoadConf(c, record, common::kConfRecord) != 0) continue;
    // A first-time user has LastOn 0 and is shown nothing, as otherwise every conference would
    // count as new. One created in the very second of LastOn is listed.
    if (lastOn == 0 || record.Created < lastOn) continue;
    if (!any) term::OutStr("Dessa möten har skapats sedan du var inloggad sist:\n\n"_cp437);
    any = true;
    term::OutPrintf("  %s\n", text::ConfNameOf(Me(), c, 0, true).c_str());
  }
  if (any) term::OutNewline();
}

void GreetBirthday() {
  const auto today = platform::ToLocalTime(platform::NowSeconds());
  const auto& b = TheUser().record.Birthday;
  // b[1] is compared with the month and b[2] with the day. Someone born on 29 February is greeted
  // only in leap years, and nobody is if the local time cannot be found.
  if (!today || b[1] != today->month || b[2] != today->day) return;
  term::OutErrPrintf("Grattis på födelsedagen %s.\n\n"_cp437, text::NameOf(Me(), 0, false, "").c_str());
}

void StartOfSession() {
  board::ReadingState& r = board::Reading();
  r.currentText = r.previousText = r.lastPicked = r.commentedText = board::kNoText;
  // An earlier logout leaves this nonzero, and RunSessionLoop would then end before its first
  // turn.
  board::Program().sessionState = 0;
  std::srand(platform::NowSeconds());
  term::ProcessOutput().DrainOutput();
  term::ProcessOutput().SetAbortKeys(true);
  board::Program().argBuffer.clear();
  if (Flag(common::UserFlag::kListLatest)) {
    ListLast(2);
    term::OutNewline();
  }
  // Placed before the news list and NextConf so that both run with the new memberships in place.
  JoinObligatoryConferences();
  if (Flag(common::UserFlag::kListNews)) {
    reading::ListNews(Me());
    term::OutNewline();
  }
  // Values 0 to 2 are raised to 5 and 3 or more is kept. Marking the record changed makes the new
  // value part of what is saved, so the notice does not return at each login.
  if (TheUser().record.IdleMinutes < 3) {
    term::OutErrPrintf("%s", "Inaktivitetsutloggning är nu satt till 5 minuter.\n"_cp437
                             "För att ändra den skriv 'ändra terminal'\n\n"_cp437);
    TheUser().record.IdleMinutes = 5;
    TheUser().UserDirty |= common::kUserChanged;
  }
  if (Flag(common::UserFlag::kNewConfs)) ShowNewConferences();
  GreetBirthday();
  reading::NextConf(true);
}

}  // namespace

SessionValues& Session() {
  // Never destroyed: the exit handler, registered during start-up, still
  // logs the user off after the destructors of statics made later have run.
  static SessionValues& values = *new SessionValues();
  return values;
}

// Any number outside 1 to 20 gives the reply that quotes the typed line, so no value can index
// past the table.
std::string NonsenseReply(int number, std::string_view typed) {
  if (number <= 0 || number > kNonsenseReplies) {
    return text::Format(kNonsense[0], std::string(typed).c_str());
  }
  return kNonsense[number];
}

// Needs the user already logged in, since it writes a login entry under that number and changes
// that record. It must run once per session, before RunSessionLoop, because each call adds a log
// entry and raises the login counts.
void SessionBegin() {
  SessionValues& s = Session();
  // Drops what the previous session left, such as logoffLogged and the read-all mode; otherwise a
  // second user's logoff would go unlogged.
  s = SessionValues{};
  s.sessionStart = platform::NowSeconds();
  board::SessionStartTime() = s.sessionStart;
  common::AppendSessionLog(common::LoginRecord(s.sessionStart, Me()));
  common::UserRecord& u = TheUser().record;
  // The logoff hands these starting totals to the log entry together with the final ones: 100 at
  // login and 130 at the end means 30 texts read.
  s.textsReadAtLogin = u.TextsRead;
  s.textsWrittenAtLogin = u.TextsWritten;
  ++u.LoginCount;
  ++board::Board().system.record.LoginCount;
  TheUser().UserDirty |= common::kUserChanged;
  // A caller on a line gets the height from the user record; at the local console the fixed height
  // is used instead.
  const std::int16_t height = board::Program().linePort != 0 ? static_cast<std::int16_t>(u.ScreenLines) : kConsoleScreenHeight;
  OutState().savedScreenHeight = OutState().screenHeight = OutState().linesLeft = height;
  board::ResetSessionTables();
  board::ResetReadingSession();
  InstallCommandHandlers();
  reading::LookUpDefaultRows();
  board::BoardConferences().ResetConfCache();
}

// True means the user may stay where they are. False means they have already been told and moved,
// so the caller should not go on with work meant for the old conference.
bool CheckConfAccess() {
  board::SessionTables& t = Tables();
  const std::uint16_t c = t.currentConf;
  if (c == 0) return true;
  if (t.rights[c] == board::kRightsUnknown) {
    // Rights are looked up only when not cached. If they are still unknown after this, the test
    // below refuses access.
    if (!t.counts.IsKnown(c)) {
      reading::ComputeCounts(c);
      board::Reading().readingPosition = 0;
    } else {
      t.rights[c] = board::BoardConferences().GetRights(Me(), TheUser().record.Level, c, false);
    }
  }
  // A conference deleted under the user gives no rights, whatever was cached.
  const bool deleted = !board::Board().names.IsInUse(c);
  if (!deleted && t.rights[c] != board::kRightsUnknown && (t.rights[c] & common::kRightRead)) return true;
  term::OutNewline();
  // A member is also taken out of the conference, a visitor is only moved. Both end up in the
  // conference with the user's own number, which is their mailbox.
  if (TheUser().memberList && common::FindMember(TheUser(), c)) {
    term::OutErrPrintf("%s", "Du har inte rätt att vara medlem i detta möte, utträder.\n"_cp437);
    reading::LeaveConf(c);
  } else {
    term::OutErrPrintf("%s", "Du har inte rätt att stå i detta möte, går till brevlådan.\n"_cp437);
  }
  term::OutNewline();
  reading::GoToConf(Me(), true);
  term::OutNewline();
  return false;
}

// A nonzero conference makes the mode stop when the default turns to the next conference; 0 lets
// it carry on through several.
void StartReadAll(std::uint16_t conference) {
  Session().readAllMode = true;
  Session().readAllConf = conference;
}

// Also puts back the saved screen height, which read-all turns set to 0.
void StopReadAll() {
  OutState().outputAborted = false;
  Session().readAllMode = false;
  Session().readAllConf = 0;
  OutState().screenHeight = OutState().linesLeft = OutState().savedScreenHeight;
}

void SessionTurn() {
  SessionValues& s = Session();
  const int c = reading::DefaultCommand();
  term::Output& out = term::ProcessOutput();
  // An abort during read-all ends the mode and falls through to a normal prompt in the same turn.
  if (s.readAllMode && OutState().outputAborted) {
    out.DrainOutput();
    out.ResetColour(0);
    term::OutNewline();
    StopReadAll();
  } else {
    OutState().outputAborted = false;
    OutState().linesLeft = OutState().screenHeight;
    out.DrainOutput();
    out.ResetColour(0);
    term::OutNewline();
    if (s.readAllMode) {
      // The flag was cleared above, so testing it again catches an abort that came in while the
      // output drained. The mode also stops once the default is the time command.
      const bool stop = c == reading::DefaultRowIndex(reading::DefaultRow::kTime) || OutState().outputAborted ||
                        (s.readAllConf != 0 && c == reading::DefaultRowIndex(reading::DefaultRow::kNextConference));
      if (!stop) {
        OutState().screenHeight = OutState().linesLeft = 0;
        RunRow(c);
        // No prompt is shown; the loop calls SessionTurn again, which picks the next default.
        return;
      }
      StopReadAll();
    }
  }
  CheckCounts();
  const std::string prompt = PromptText(c);
  // A prompt of 20 characters leaves 56 for typing. At 76 or more the subtraction would give 0 or
  // wrap, so one character is allowed instead.
  const std::size_t room = prompt.size() < kPromptRoom ? kPromptRoom - prompt.size() : 1;
  std::string line;
  // The formatted prompt is a temporary that lives until this call returns, so its view must not
  // be kept longer.
  parser::Getln(line, room, "hcPr", {std::string_view(text::Format("%s %c ", prompt.c_str(), PromptSign()))});
  ActOnLine(line, c);
}

void RunSessionLoop() {
  // Resets sessionState to 0 before the loop first tests it.
  StartOfSession();
  while (board::Program().sessionState == 0) SessionTurn();
}

}  // namespace kvix::session
