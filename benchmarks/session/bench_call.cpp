// benchmarks/session/bench_call.cpp: one measured call: lined on a free
// loopback port, the call answered as the front end would, kvix on the
// line and a TCP caller; every wait has a deadline, so a stuck board fails
// the run instead of hanging it.
#include "benchmarks/session/bench_call.h"

#include <array>
#include <fstream>
#include <optional>
#include <span>
#include <utility>

#include "platform/line/line.h"
#include "platform/line/socket.h"
#include "platform/process/run_program.h"
#include "platform/time/delay.h"
#include "platform/time/wait.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

std::uint16_t FreeTcpPort() {
  auto s = platform::ListenTcp("127.0.0.1", 0, nullptr);
  return s ? platform::LocalPort(s->Get()) : 0;
}

void WriteToPort(platform::FossilPort& port, std::string_view bytes) {
  const platform::Deadline giveUp = platform::Deadline::After(3000);
  while (!bytes.empty() && !giveUp.Expired()) {
    bytes.remove_prefix(port.WriteBlock(std::as_bytes(std::span(bytes))));
    if (!bytes.empty()) port.WaitWritable(platform::Deadline::After(200));
  }
}

bool ReadFromPortUntil(platform::FossilPort& port, std::string_view text, int timeoutMs) {
  std::string got;
  const platform::Deadline until = platform::Deadline::After(static_cast<std::uint64_t>(timeoutMs));
  while (got.find(text) == std::string::npos && !until.Expired()) {
    if (const auto c = port.ReceiveWait(until)) got.push_back(static_cast<char>(*c));
  }
  return got.find(text) != std::string::npos;
}

// Right after a call the driver may still be hanging up, so the command is
// repeated until the modem answers it.
bool AutoAnswerOn(platform::FossilPort& port) {
  const platform::Deadline giveUp = platform::Deadline::After(5000);
  while (!giveUp.Expired()) {
    WriteToPort(port, "ATS0=1\r");
    if (ReadFromPortUntil(port, "\r\nOK\r\n", 500)) return true;
  }
  return false;
}

}  // namespace

LineDriver::LineDriver(fs::path store, fs::path lined)
    : store_(std::move(store)), lined_(std::move(lined)), tcpPort_(FreeTcpPort()) {
  std::ofstream(store_ / "lined.cfg") << "port1.kind = telnet\nport1.listen = 127.0.0.1:" << tcpPort_
                                      << "\nport1.ring_interval = 1\n";
}

LineDriver::~LineDriver() {
  if (started_) platform::RunProgram({lined_.string(), {"--stop", "-d", store_.string()}});
}

bool LineDriver::Start() {
  if (tcpPort_ == 0 || platform::RunProgram({lined_.string(), {"-d", store_.string()}}) != 0) return false;
  started_ = true;
  const platform::Deadline until = platform::Deadline::After(5000);
  while (!until.Expired() && !fs::exists(store_ / "lined1.sock")) platform::Delay(10);
  return fs::exists(store_ / "lined1.sock");
}

BoardCall::BoardCall(fs::path workDir, fs::path store, fs::path kvix, std::uint16_t tcpPort)
    : workDir_(std::move(workDir)), store_(std::move(store)), kvix_(std::move(kvix)), tcpPort_(tcpPort) {}

BoardCall::~BoardCall() { HangUp(); }

bool BoardCall::DialAndStart(const std::vector<std::string>& kvixArgs) {
  {
    platform::Line line(store_);
    if (line.OpenLine(1, 38400) != platform::Line::kSignature) return false;
    if (!AutoAnswerOn(*line.Port())) return false;
    caller_.emplace(tcpPort_);
    if (!caller_->Connected()) return false;
    platform::SetNoDelay(caller_->Fd());
    if (!ReadFromPortUntil(*line.Port(), "CONNECT", 3000)) return false;
  }
  // The script's words are its arguments: no path is ever parsed as shell text.
  const std::string script =
      "cd \"$1\" && out=\"$1/console.txt\" && KVIX=\"$2\" && export KVIX && program=\"$3\" && shift 3 && "
      "exec \"$program\" \"$@\" </dev/null >\"$out\" 2>&1";
  platform::Command command{"/bin/sh", {"-c", script, "sh", workDir_.string(), store_.string(), kvix_.string()}};
  command.args.insert(command.args.end(), kvixArgs.begin(), kvixArgs.end());
  board_ = std::thread([this, command] { exitCode_ = platform::RunProgram(command); });
  return true;
}

void BoardCall::Send(std::string_view bytes) {
  if (caller_) caller_->Send(bytes);
}

bool BoardCall::WaitFor(std::string_view text, int timeoutMs) {
  return caller_ && caller_->WaitFor(text, timeoutMs);
}

bool BoardCall::WaitForPrompt(int timeoutMs, std::string* prompt) {
  if (!caller_) return false;
  const platform::Deadline until = platform::Deadline::After(static_cast<std::uint64_t>(timeoutMs));
  while (!PromptAtEnd(prompt)) {
    if (caller_->Closed() || until.Expired()) return false;
    caller_->Pump(until);
  }
  lastReply_ = caller_->Unconsumed();
  caller_->DiscardPending();
  return true;
}

// The prompt is the board's last output before it waits for keys: the last
// line, without its colour sequences, ends in the sign and a blank.
bool BoardCall::PromptAtEnd(std::string* prompt) const {
  if (!caller_) return false;
  const std::string& text = caller_->Text();
  const std::size_t mark = caller_->Consumed();
  if (text.size() < mark + 4) return false;
  const std::size_t lineStart = text.find_last_of("\r\n");
  if (lineStart == std::string::npos || lineStart < mark) return false;
  std::string line;
  for (std::size_t i = lineStart + 1; i < text.size(); ++i) {
    if (text[i] == '\x1b') {  // ESC [ ... letter
      while (i < text.size() && !((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z')))
        ++i;
      continue;
    }
    line.push_back(text[i]);
  }
  if (line.size() < 4 || !(line.ends_with(" - ") || line.ends_with(" = "))) return false;
  if (prompt) *prompt = line;
  return true;
}

int BoardCall::HangUp() {
  if (caller_) caller_->Hangup();
  if (board_.joinable()) board_.join();
  return exitCode_;
}

}  // namespace bench
