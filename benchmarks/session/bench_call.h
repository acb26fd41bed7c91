// benchmarks/session/bench_call.h: one call to the board over a real line:
// lined serving port 1 on a free loopback TCP port, the call answered as a
// front end would, the kvix program on the line, and a caller on the TCP
// socket who types and watches for texts and for the board's prompt.
//
// Invariants:
//  1. Every wait gives up at its deadline; nothing here can hang a run.
//  2. Paths reach the shell that starts kvix only as its arguments, never as
//     part of the script text.
//  3. The caller's text has the telnet commands taken out (TelnetCaller); a
//     prompt is found only in what arrived after the last mark.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kvix/parser/telnet_caller.h"

namespace bench {

// lined for a store directory, port 1 on a free loopback port.
class LineDriver {
 public:
  LineDriver(std::filesystem::path store, std::filesystem::path lined);
  ~LineDriver();
  LineDriver(const LineDriver&) = delete;
  LineDriver& operator=(const LineDriver&) = delete;

  bool Start();
  std::uint16_t TcpPort() const { return tcpPort_; }

 private:
  std::filesystem::path store_, lined_;
  std::uint16_t tcpPort_ = 0;
  bool started_ = false;
};

class BoardCall {
 public:
  // `kvix` runs with its current directory `workDir`, KVIX=`store`, and its
  // console output in workDir/console.txt.
  BoardCall(std::filesystem::path workDir, std::filesystem::path store, std::filesystem::path kvix,
            std::uint16_t tcpPort);
  ~BoardCall();
  BoardCall(const BoardCall&) = delete;
  BoardCall& operator=(const BoardCall&) = delete;

  // Answers the call on port 1 and starts the board on it with `kvixArgs`.
  bool DialAndStart(const std::vector<std::string>& kvixArgs);

  void Send(std::string_view bytes);
  // Waits for `text` after the mark; moves the mark behind it.
  bool WaitFor(std::string_view text, int timeoutMs = 5000);
  // Waits for a command prompt (a line ending in " - " or " = " with nothing
  // after it) after the mark; moves the mark to the end. The prompt's text
  // goes to `prompt` when given.
  bool WaitForPrompt(int timeoutMs = 5000, std::string* prompt = nullptr);
  // Everything after the mark.
  std::string Unconsumed() const { return caller_ ? caller_->Unconsumed() : std::string(); }
  // What arrived from the mark before the last prompt up to its end.
  const std::string& LastReply() const { return lastReply_; }
  // The caller hangs up; returns the board's exit code once it ended.
  int HangUp();

 private:
  bool PromptAtEnd(std::string* prompt) const;

  std::filesystem::path workDir_, store_, kvix_;
  std::uint16_t tcpPort_;
  std::optional<kvix::parser::testing::TelnetCaller> caller_;
  std::thread board_;
  int exitCode_ = -1;
  std::string lastReply_;
};

}  // namespace bench
