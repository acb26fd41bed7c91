// benchmarks/session/bench_call.cpp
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
    auto s = platform::ConnectTcp("127.0.0.1", tcpPort_);
    if (!s) return false;
    socket_ = std::move(*s);
    platform::SetNoDelay(socket_.Get());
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
  const platform::Deadline until = platform::Deadline::After(3000);
  while (!bytes.empty() && !until.Expired()) {
    const auto r = platform::WriteSome(socket_.Get(), std::as_bytes(std::span(bytes)));
    if (r.closed) return;
    bytes.remove_prefix(r.bytes);
    if (r.wouldBlock) {
      std::array<platform::WaitEntry, 1> e{platform::WaitEntry{.fd = socket_.Get(), .write = true}};
      platform::WaitFor(e, platform::Deadline::After(200));
    }
  }
}

bool BoardCall::WaitFor(std::string_view text, int timeoutMs) {
  const platform::Deadline until = platform::Deadline::After(static_cast<std::uint64_t>(timeoutMs));
  while (true) {
    const std::size_t at = text_.find(text, mark_);
    if (at != std::string::npos) {
      mark_ = at + text.size();
      return true;
    }
    if (closed_ || until.Expired()) return false;
    Pump(until.MillisecondsLeft());
  }
}

bool BoardCall::WaitForPrompt(int timeoutMs, std::string* prompt) {
  const platform::Deadline until = platform::Deadline::After(static_cast<std::uint64_t>(timeoutMs));
  while (!PromptAtEnd(prompt)) {
    if (closed_ || until.Expired()) return false;
    Pump(until.MillisecondsLeft());
  }
  lastReply_ = text_.substr(mark_);
  mark_ = text_.size();
  return true;
}

// The prompt is the board's last output before it waits for keys: the last
// line, without its colour sequences, ends in the sign and a blank.
bool BoardCall::PromptAtEnd(std::string* prompt) const {
  if (text_.size() < mark_ + 4) return false;
  const std::size_t lineStart = text_.find_last_of("\r\n");
  if (lineStart == std::string::npos || lineStart < mark_) return false;
  std::string line;
  for (std::size_t i = lineStart + 1; i < text_.size(); ++i) {
    if (text_[i] == '\x1b') {  // ESC [ ... letter
      while (i < text_.size() && !((text_[i] >= 'A' && text_[i] <= 'Z') || (text_[i] >= 'a' && text_[i] <= 'z')))
        ++i;
      continue;
    }
    line.push_back(text_[i]);
  }
  if (line.size() < 4 || !(line.ends_with(" - ") || line.ends_with(" = "))) return false;
  if (prompt) *prompt = line;
  return true;
}

int BoardCall::HangUp() {
  socket_.Reset();
  closed_ = true;
  if (board_.joinable()) board_.join();
  return exitCode_;
}

bool BoardCall::Pump(int timeoutMs) {
  if (!platform::WaitReadable(socket_.Get(), platform::Deadline::After(static_cast<std::uint64_t>(timeoutMs))))
    return false;
  std::array<char, 65536> buffer{};
  const auto r = platform::ReadSome(socket_.Get(), std::as_writable_bytes(std::span(buffer)));
  if (r.closed) closed_ = true;
  for (std::size_t i = 0; i < r.bytes; ++i) Take(static_cast<unsigned char>(buffer[i]));
  return r.bytes > 0;
}

// Telnet commands (IAC x, IAC WILL/WONT/DO/DONT x, IAC SB ... IAC SE) are the
// driver's business; IAC IAC is a 255 byte of text.
void BoardCall::Take(unsigned char c) {
  constexpr unsigned char kIac = 255, kSb = 250, kSe = 240;
  switch (telnetState_) {
    case 0:
      if (c == kIac) telnetState_ = 1;
      else text_.push_back(static_cast<char>(c));
      return;
    case 1:
      if (c == kIac) {
        text_.push_back(static_cast<char>(c));
        telnetState_ = 0;
      } else {
        telnetState_ = c >= 251 && c <= 254 ? 2 : c == kSb ? 3 : 0;
      }
      return;
    case 2: telnetState_ = 0; return;
    case 3: if (c == kIac) telnetState_ = 4; return;
    default: telnetState_ = c == kSe ? 0 : 3; return;
  }
}

}  // namespace bench
