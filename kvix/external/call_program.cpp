// kvix/external/call_program.cpp: the session's values for the codes, the
// drop files, the program's environment, the caller's line as the program's
// terminal, and what is restored afterwards.
#include "kvix/external/call_program.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <span>
#include <system_error>

#include "common/fatal_report.h"
#include "common/system_record.h"
#include "common/user_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_line.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/quit.h"
#include "kvix/external/command_string.h"
#include "kvix/external/console_echo.h"
#include "kvix/external/drop_files.h"
#include "kvix/parser/key_wait.h"
#include "kvix/terminal/process_output.h"
#include "kvix/terminal/terminal_type.h"
#include "platform/file/private_directory.h"
#include "platform/process/terminal_program.h"

namespace kvix::external {
namespace {

namespace term = terminal;

// The Charset value for which ProgramEnvironment sets LANG to C.UTF-8; every other value gets
// plain C.
constexpr std::uint8_t kUtf8Charset = 3;
// Null until InstallSessionSave sets it; Call tests it before use, so a command string that asks
// for logoff works without one.
void (*sessionSave)() = nullptr;

// Prefers the clock of the key wait's devices and falls back to the system time. Time left and
// time spent in a program are both measured with it, so they stay comparable with each other.
std::uint32_t Now() {
  if (parser::KeyDevices* d = parser::ProcessKeyWait().Devices()) return d->Now();
  return static_cast<std::uint32_t>(std::time(nullptr));
}

const common::UserRecord& Me() { return board::CurrentUser().user.record; }
std::string MyName() { return board::Board().names.Name(board::CurrentUser().number); }

// Both values are unsigned, so the comparison must come before the subtraction: with end 1000 and
// now 1060 the result is 0, not a wrapped number of over four billion. A sessionEnd of 0 gives 0
// too, which is why LinePeer::Connected tests for that value separately.
std::uint32_t SecondsLeft() {
  const std::uint32_t now = Now();
  const std::uint32_t end = board::Program().sessionEnd;
  return end > now ? end - now : 0;
}

// $COMSPEC, else the system's shell.
std::string CommandProcessor() {
  // An empty COMSPEC counts as unset.
  const char* comspec = std::getenv("COMSPEC");
  return comspec && *comspec ? comspec : "/bin/sh";
}

// Passed to ReadCommandString, which asks it for the text of a code; nullopt marks a character
// that is no code. Letters are matched in upper case only.
std::optional<std::string> CodeValue(char code) {
  const board::ProgramSettings& program = board::Program();
  switch (code) {
    case '#': return std::to_string(board::CurrentUser().number);
    case '&': return std::to_string(Me().Level);
    case '*': return std::string("*");
    case 'A': return program.argBuffer;
    case 'B': return std::to_string(program.lineSpeed);
    case 'C': return CommandProcessor();
    case 'E': return std::to_string(Me().Charset);
    case 'F': return SplitName(MyName()).first;
    case 'L': return SplitName(MyName()).rest;
    case 'N': return Me().RealName;
    case 'P': return std::to_string(program.linePort);
    // Whole minutes, rounded down: 119 seconds left gives "1", and the last 59 seconds give "0".
    // KVIX_MINUTES_LEFT is worked out the same way.
    case 'T': return std::to_string(SecondsLeft() / 60);
    case 'U': return MyName();
    default: return std::nullopt;
  }
}

// Turns each parse error into its message here, so Call only has to test for nullopt and return
// -1.
std::optional<CommandString> ReadOrReport(std::string_view text) {
  const CommandStringResult r = ReadCommandString(text, CodeValue);
  switch (r.error) {
    case CommandStringError::kNone: return r.parsed;
    case CommandStringError::kNoFlag:
      common::ReportInternalError("CallDOS", "No flag specified.", "dosswp", 191);
      return std::nullopt;
    case CommandStringError::kNoProgram:
      common::ReportInternalError("CallDOS", "No program specified.", "dosswp", 222);
      return std::nullopt;
    case CommandStringError::kInvalidCode:
    case CommandStringError::kValueInScript:
      // The format doubles each percent sign, so the user sees three of them before the text.
      term::OutErrPrintf("%%%%%% Error in CallDOS, invalid format *%c\n", r.badCode);
      return std::nullopt;
  }
  return std::nullopt;
}

// A name with "/" is a path (relative ones from the system directory); a
// bare name is looked for along the PATH when asked to, else taken from the
// system directory as the screens' programs are.
std::optional<std::filesystem::path> Locate(const CommandString& call, bool searchPath) {
  const std::string& name = call.program;
  const bool isPath = name.find('/') != std::string::npos;
  // A command processor is looked for along the PATH even when searchPath is false, but only when
  // its name has no "/": "/bin/sh" takes the path branch below.
  if (!isPath && (searchPath || call.commandProcessor)) return platform::FindProgram(name);
  std::error_code ec;
  const std::filesystem::path full = name.front() == '/' ? std::filesystem::path(name)
                                                         : std::filesystem::current_path(ec) / name;
  return platform::FindProgram(full.string());
}

// Reads everything the drop files need at one moment, so all files written for one call agree on
// values such as the seconds left.
DoorFacts GatherFacts() {
  const common::UserRecord& me = Me();
  const board::ProgramSettings& program = board::Program();
  const common::SystemRecord& sys = board::Board().system.record;
  const term::Output& out = term::ProcessOutput();
  DoorFacts f;
  f.bbsName = sys.BbsName;
  // The sysop is user number 1.
  f.sysopName = board::Board().names.Name(1);
  f.userName = MyName();
  f.realName = me.RealName;
  f.phone = me.Phone;
  f.userNumber = board::CurrentUser().number;
  f.level = me.Level;
  f.termType = me.TermType;
  f.screenLines = me.ScreenLines;
  f.charset = me.Charset;
  f.termFlags = me.TermFlags;
  f.loginCount = me.LoginCount;
  f.expert = common::HasUserFlag(me, common::UserFlag::kExpert);
  f.linePort = program.linePort;
  f.lineSpeed = program.lineSpeed;
  f.secondsLeft = SecondsLeft();
  f.localEcho = out.State().localEcho;
  f.keyboardLocked = board::CurrentUser().consoleKeyboardLocked;
  f.extraSafety = (sys.SysFlags & common::kSysExtraSafety) != 0;
  f.programStamp = sys.ProgramStamp;
  f.flowControl = sys.FlowControl;
  f.screenHeight = out.State().savedScreenHeight;
  return f;
}

// Created afresh, never through a link; a failure ends the run as any
// other file the board cannot write.
void WriteDropFile(const std::filesystem::path& path, std::string_view bytes) {
  if (platform::WriteFreshFile(path, bytes)) return;
  term::OutErrPrintf("File '%s'", path.string().c_str());
  common::ReportError("Open", "open", 16, common::CurrentPolicy().fileModule, common::CurrentPolicy().open.line);
}

void WriteDropFiles(const std::vector<DropFile>& files, const std::filesystem::path& dir) {
  // Without drop files nothing needs to be gathered.
  if (files.empty()) return;
  const DoorFacts facts = GatherFacts();
  for (const DropFile file : files) {
    switch (file) {
      case DropFile::kDorinfo:
      case DropFile::kDorinfoVariant:
        // Both forms go under the same file name; the flag only changes the text inside.
        WriteDropFile(dir / kDorinfoName, DorinfoText(facts, file == DropFile::kDorinfoVariant));
        break;
      case DropFile::kDoorSys: WriteDropFile(dir / kDoorSysName, DoorSysText(facts)); break;
      case DropFile::kBoardDoor: {
        const auto record = BoardDoorRecord(facts);
        // This record is passed as raw bytes with its size, so zero bytes within it do not cut it
        // short.
        WriteDropFile(dir / kBoardDoorName, std::string_view(reinterpret_cast<const char*>(record.data()), record.size()));
        break;
      }
    }
  }
}

// Maps the session's terminal type to a name for TERM; a type not listed is given as "ansi".
const char* TermName() {
  switch (term::TermTypeOf(term::ProcessOutput().Terminal())) {
    case term::TermType::kTty: return "dumb";
    case term::TermType::kVt100: return "vt100";
    case term::TermType::kVt200: return "vt220";
    default: return "ansi";
  }
}

using Environment = std::vector<std::pair<std::string, std::string>>;

// Built, not inherited: nothing a telnet client or the board's own start
// set reaches the program but what is named here.
Environment ProgramEnvironment(const std::filesystem::path& workDir) {
  const board::ProgramSettings& program = board::Program();
  Environment env{{"PATH", platform::StartupPath()},
                  {"HOME", workDir.string()},
                  {"TERM", TermName()},
                  {"LANG", Me().Charset == kUtf8Charset ? "C.UTF-8" : "C"},
                  {"KVIX_DROPDIR", workDir.string()},
                  {"KVIX_USER", MyName()},
                  {"KVIX_USER_NUMBER", std::to_string(board::CurrentUser().number)},
                  {"KVIX_REAL_NAME", Me().RealName},
                  {"KVIX_LEVEL", std::to_string(Me().Level)},
                  {"KVIX_MINUTES_LEFT", std::to_string(SecondsLeft() / 60)},
                  {"KVIX_ARG", program.argBuffer},
                  {"KVIX_PORT", std::to_string(program.linePort)},
                  {"KVIX_SPEED", std::to_string(program.lineSpeed)}};
  // The program gets only this list as its environment, so the time zone has to be copied over;
  // when TZ is unset it is left out rather than passed empty.
  if (const char* tz = std::getenv("TZ")) env.emplace_back("TZ", tz);
  return env;
}

// The caller's line as the program's terminal; the session's clock still
// runs, so a caller whose time is up is taken out of the program too.
class LinePeer final : public platform::TerminalPeer {
 public:
  // False ends the program for either of two reasons, a lost carrier or a session whose time is
  // up. timeUp_ records which, since Call must not take the second for a lost caller. A sessionEnd
  // of 0 means no time limit here.
  bool Connected() override {
    if (board::BoardLine().CheckCarrier() != 1) return false;
    timeUp_ = board::Program().sessionEnd != 0 && SecondsLeft() == 0;
    return !timeUp_;
  }
  bool TimeUp() const { return timeUp_; }
  // Gives -1 while the line has no port.
  int InputDescriptor() override {
    platform::FossilPort* port = board::BoardLine().Port();
    return port ? port->InputDescriptor() : -1;
  }
  // A telnet client ends a line with CR LF or CR NUL; the program's terminal
  // takes the CR alone as RETURN, so what follows it is dropped.
  std::string TakeInput() override {
    std::string typed;
    platform::Line& line = board::BoardLine();
    while (line.PeekChar() != 0) {
      const auto c = static_cast<char>(line.ReadChar());
      // The flag is a member because CR and its LF may arrive in different calls. Only one
      // character after a CR is dropped: CR LF LF reaches the program as CR LF, since the dropped
      // LF clears the flag.
      const bool afterCr = lastWasCr_;
      lastWasCr_ = c == '\r';
      if (afterCr && (c == '\n' || c == '\0')) continue;
      typed.push_back(c);
    }
    return typed;
  }
  void ShowOutput(std::string_view bytes) override {
    // The caller gets the program's bytes unchanged, while the console gets the text echo_ makes
    // of them. echo_ lives as long as the peer, so one filter sees the whole output in order.
    board::BoardLine().WriteBlock(std::as_bytes(std::span(bytes.data(), bytes.size())));
    const std::string plain = echo_.Plain(bytes);
    term::ProcessOutput().EchoOnConsole(
        std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
  }

 private:
  ConsoleEcho echo_;
  bool lastWasCr_ = false;
  bool timeUp_ = false;
};

// Runs one command string: parse, locate, prepare the session, run, restore, then judge the
// result. Returns the program's exit code, or -1 when it could not be run or did not end by
// itself; a program that itself exits with -1 would look the same. Does not return when the
// carrier check finds the caller gone.
int Call(std::string_view commandString, const std::filesystem::path& workDir, bool searchPath) {
  const std::optional<CommandString> call = ReadOrReport(commandString);
  // The returns up to the PATH message come before any session state is touched, so they have
  // nothing to restore.
  if (!call) return -1;
  const std::optional<std::filesystem::path> file = Locate(*call, searchPath);
  if (!file && searchPath && !call->commandProcessor) {
    term::OutErrPrintf("Program '%s' not in path.\n", call->program.c_str());
    return -1;
  }
  term::Output& out = term::ProcessOutput();
  // What the board has already written should reach the caller before the program's own output; a
  // console session has no line to wait for.
  if (!call->keepLine && board::Program().linePort != 0) out.DrainOutput();
  if (call->logoff && sessionSave) sessionSave();
  // Taken after the drain and the save, so the time those need is charged to the user even when
  // the program's time is not.
  const std::uint32_t started = Now();
  const int slot = out.CurrentColour();
  WriteDropFiles(call->dropFiles, workDir);
  // The caller's ^C and ^K are the program's keys while it runs.
  const bool abortKeys = out.State().abortKeysOn;
  if (abortKeys) out.SetAbortKeys(false);
  platform::TerminalResult result;
  LinePeer peer;
  if (file) {
    platform::TerminalProgram program;
    program.command = {file->string(), call->args};
    program.workDir = workDir;  // the child's own; the board stays in the system directory
    program.environment = ProgramEnvironment(workDir);
    result = platform::RunOnTerminal(program, peer);
  }
  // An abort noted before or during the program must not carry over to the board's own output; the
  // output and the line each keep their own flag, so both are cleared.
  out.State().outputAborted = false;
  board::BoardLine().SetOutputAborted(false);
  if (abortKeys) out.SetAbortKeys(true);
  // Moves the end of the session by the time spent: started at 1000 with the end at 5000 and back
  // at 1300, the end becomes 5300 and 4000 seconds are left, as before. This happens only after
  // the run, so while the program runs LinePeer still measures against the old end.
  if (!call->chargeTime) board::Program().sessionEnd += Now() - started;
  out.ResetColour(slot);
  // A peer lost because time ran out is not a lost carrier, so then only the line itself decides.
  // The check comes after the restoring above, and Quit does not return.
  if (call->carrierCheck && ((result.end == platform::TerminalEnd::kPeerLost && !peer.TimeUp()) || !out.CheckCarrier()))
    board::Quit(2);
  // Reported only now, so the message is written with the session's colour and abort keys already
  // restored.
  if (result.end == platform::TerminalEnd::kNotStarted) {
    term::OutErrPrintf("Program %s", call->program.c_str());
    common::ReportError("CallDOS", "spawn", 0, "dosswp", 314);
    return -1;
  }
  // A program cut off, for instance because time was up, has no exit code of its own to pass on.
  if (result.end != platform::TerminalEnd::kExited) return -1;
  return result.exitCode;
}

}  // namespace

// Keeps one function only: a later call replaces the earlier one, and null switches the save off.
void InstallSessionSave(void (*save)()) { sessionSave = save; }

// The drop files are written into workDir and the program starts there, so the directory must
// already exist and be writable.
int CallProgram(std::string_view commandString, const std::filesystem::path& workDir) {
  return Call(commandString, workDir, /*searchPath=*/true);
}

// Gives each call a new private directory, so drop files of boards running at the same time do not
// overwrite each other.
int CallDOS(std::string_view commandString, bool searchPath) {
  std::error_code ec;
  std::optional<platform::PrivateDirectory> dir =
      platform::PrivateDirectory::Create(std::filesystem::temp_directory_path(ec), "kvix-door-");
  if (!dir) {
    // The copy supplies the terminating NUL that %s needs and a string_view does not promise.
    term::OutErrPrintf("Program %s", std::string(commandString).c_str());
    common::ReportError("CallDOS", "mkdir", 0, "dosswp", 314);
    return -1;
  }
  // dir has to outlive this call, since the program works in that directory until Call returns.
  return Call(commandString, dir->Path(), searchPath);
}

}  // namespace kvix::external
