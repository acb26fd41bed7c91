// kvix/external/call_program.cpp: the command string, the caller's line as
// the program's terminal, and what is restored afterwards.
#include "kvix/external/call_program.h"

#include <cstdlib>
#include <ctime>

#include "common/user_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_line.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/quit.h"
#include "kvix/external/console_echo.h"
#include "kvix/parser/key_wait.h"
#include "kvix/terminal/process_output.h"
#include "kvix/terminal/terminal_type.h"
#include "platform/process/terminal_program.h"

namespace kvix::external {
namespace {

namespace term = terminal;

std::uint32_t Now() {
  if (parser::KeyDevices* d = parser::ProcessKeyWait().Devices()) return d->Now();
  return static_cast<std::uint32_t>(std::time(nullptr));
}

const common::UserRecord& Me() { return board::CurrentUser().user.record; }
std::string MyName() { return board::Board().names.Name(board::CurrentUser().number); }

// The words of the command line; inserted values never split a word.
class CallBuilder {
 public:
  void Literal(char c) {
    if (!nameDone_) {
      if (c == ' ' && name_.empty()) return;
      if (c == ' ') {
        nameDone_ = true;
        return;
      }
      name_.push_back(c);
      return;
    }
    if (c == ' ') {
      EndWord();
      return;
    }
    word_.push_back(c);
  }
  void Value(std::string_view text) {
    if (!name_.empty()) nameDone_ = true;
    word_ += text;
  }
  ParsedCall Finish(ParsedCall call) {
    EndWord();
    call.command.program = name_;
    call.command.args = std::move(words_);
    return call;
  }
  bool HasName() const { return !name_.empty(); }

 private:
  void EndWord() {
    if (!word_.empty()) words_.push_back(word_);
    word_.clear();
  }
  std::string name_;
  bool nameDone_ = false;
  std::string word_;
  std::vector<std::string> words_;
};

std::optional<std::string> CodeValue(char code) {
  const board::ProgramSettings& program = board::Program();
  switch (code) {
    case '#': return std::to_string(board::CurrentUser().number);
    case '&': return std::to_string(Me().Level);
    case '*': return std::string("*");
    case 'A': return program.argBuffer;
    case 'B': return std::to_string(program.lineSpeed);
    case 'E': return std::to_string(Me().Charset);
    case 'F': return SplitName(MyName()).first;
    case 'L': return SplitName(MyName()).rest;
    case 'N': return Me().RealName;
    case 'P': return std::to_string(program.linePort);
    case 'T': {
      const std::uint32_t now = Now();
      return std::to_string(program.sessionEnd > now ? (program.sessionEnd - now) / 60 : 0);
    }
    case 'U': return MyName();
    default: return std::nullopt;
  }
}

const char* TermName() {
  switch (term::TermTypeOf(term::ProcessOutput().Terminal())) {
    case term::TermType::kTty: return "dumb";
    case term::TermType::kVt100: return "vt100";
    case term::TermType::kVt200: return "vt220";
    default: return "ansi";
  }
}

// The caller's line as the program's terminal.
class LinePeer final : public platform::TerminalPeer {
 public:
  bool Connected() override { return board::BoardLine().CheckCarrier() == 1; }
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
      const bool afterCr = lastWasCr_;
      lastWasCr_ = c == '\r';
      if (afterCr && (c == '\n' || c == '\0')) continue;
      typed.push_back(c);
    }
    return typed;
  }
  void ShowOutput(std::string_view bytes) override {
    board::BoardLine().WriteBlock(std::as_bytes(std::span(bytes.data(), bytes.size())));
    const std::string plain = echo_.Plain(bytes);
    term::ProcessOutput().EchoOnConsole(
        std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()));
  }

 private:
  ConsoleEcho echo_;
  bool lastWasCr_ = false;
};

}  // namespace

std::optional<ParsedCall> ParseCallString(std::string_view commandString) {
  CallBuilder builder;
  ParsedCall call;
  for (std::size_t i = 0; i < commandString.size(); ++i) {
    const char c = commandString[i];
    if (c != '*') {
      builder.Literal(c);
      continue;
    }
    if (++i >= commandString.size()) {
      term::OutErrPrintf("%%%%%% Error in CallDOS, no flag specified.\n");
      return std::nullopt;
    }
    const char written = commandString[i];
    const char code = static_cast<char>(written >= 'a' && written <= 'z' ? written - 'a' + 'A' : written);
    if (code == '!') call.chargeTime = false;
    else if (code == '-') call.carrierCheck = false;
    else if (code == 'H' || code == 'S' || code == 'V' || code == 'Q') continue;
    else if (const std::optional<std::string> value = CodeValue(code)) builder.Value(*value);
    else {
      term::OutErrPrintf("%%%%%% Error in CallDOS, invalid format *%c\n", written);
      return std::nullopt;
    }
  }
  if (!builder.HasName()) {
    term::OutErrPrintf("%%%%%% Error in CallDOS, no program specified.\n");
    return std::nullopt;
  }
  return builder.Finish(std::move(call));
}

int CallProgram(std::string_view commandString, const std::filesystem::path& workDir) {
  const std::optional<ParsedCall> call = ParseCallString(commandString);
  if (!call) return -1;
  if (!platform::FindProgram(call->command.program)) {
    term::OutErrPrintf("Program '%s' not in path.\n", call->command.program.c_str());
    return -1;
  }
  term::Output& out = term::ProcessOutput();
  const int slot = out.CurrentColour();
  out.DrainOutput();
  const std::uint32_t started = Now();
  platform::TerminalProgram program;
  program.command = call->command;
  program.workDir = workDir;  // the child's own; the board stays in the system directory
  // Built, not inherited: the program learns nothing of the board's own settings.
  const char* path = std::getenv("PATH");
  program.environment = {{"PATH", path ? path : "/usr/bin:/bin"},
                         {"TERM", TermName()},
                         {"HOME", workDir.string()}};
  LinePeer peer;
  const platform::TerminalResult result = platform::RunOnTerminal(program, peer);
  if (!call->chargeTime) board::Program().sessionEnd += Now() - started;
  out.ResetColour(slot);
  if (call->carrierCheck && (result.end == platform::TerminalEnd::kPeerLost || !out.CheckCarrier()))
    board::Quit(2);
  if (result.end != platform::TerminalEnd::kExited) {
    term::OutErrPrintf("Program %s\n", call->command.program.c_str());
    return -1;
  }
  return result.exitCode;
}

}  // namespace kvix::external
