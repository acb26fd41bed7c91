// kvix/parser/scripted_caller.h: a caller for whole-program tests of the
// board: a store made by kvixsetup, lined on a free loopback port, the call
// answered as a front end would, the real kvix binary on port 1 (in a thread
// of the test, so the test can talk to it meanwhile), and a caller on a TCP
// socket who types keys and waits for texts.
//
// Typical use:
//   ScriptedCall call("first_caller");
//   ASSERT_TRUE(call.Dial());
//   call.StartBoard("-p1 -b38400");
//   ASSERT_TRUE(call.WaitFor("Namn: "));
//   call.Send("Zez Azod\r");
//   EXPECT_EQ(call.Finish(), 2);
// Every wait gives up after its timeout (5 s by default) and says so in the
// failure with what arrived; nothing here can hang a test for longer.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "kvix/parser/telnet_caller.h"
#include "kvix/board/caller_test_support.h"
#include "platform/line/line.h"
#include "platform/line/socket.h"
#include "platform/process/run_program.h"
#include "platform/time/wait.h"

namespace kvix::parser::testing {

inline std::filesystem::path BinaryPath(const char* name) {
  return std::filesystem::path(BBS_BINARY_DIR) / "bin" / name;
}

inline std::string ReadWholeFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ScriptedCall {
 public:
  // A fresh store in the temp directory, named after `name`, and lined.
  explicit ScriptedCall(const std::string& name) {
    root_ = std::filesystem::temp_directory_path() / ("kvix_call_" + name);
    std::filesystem::remove_all(root_);
    store_ = root_ / "board";
    std::filesystem::create_directories(root_);
    const std::string setup = BinaryPath("kvixsetup").string();
    ready_ = platform::RunProgram({setup, {"init", store_.string()}}) == 0 &&
             platform::RunProgram({setup, {"set", store_.string(), "dir.log", ""}}) == 0;
    driver_.emplace(store_);
    ready_ = ready_ && driver_->Start();
  }
  ~ScriptedCall() {
    if (caller_) caller_->Hangup();
    if (board_.joinable()) board_.join();
    driver_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScriptedCall(const ScriptedCall&) = delete;
  ScriptedCall& operator=(const ScriptedCall&) = delete;

  bool Ready() const { return ready_; }
  const std::filesystem::path& Store() const { return store_; }
  TelnetCaller& Caller() { return *caller_; }

  // The caller dials in and the call is answered; the line is left to the board.
  bool Dial() {
    if (!ready_) return false;
    platform::Line line(store_);
    if (line.OpenLine(1, 38400) != platform::Line::kSignature) return false;
    // Right after a call the driver may still be hanging up; the command is
    // repeated until the modem answers it.
    if (!SendModemCommand(*line.Port(), "ATS0=1\r", "\r\nOK\r\n")) return false;
    caller_.emplace(driver_->TcpPort());
    if (!caller_->Connected()) return false;
    if (board::testing::ReadFromPortUntil(*line.Port(), "CONNECT").find("CONNECT") == std::string::npos)
      return false;
    return true;
  }

  static bool SendModemCommand(platform::FossilPort& port, std::string_view command, std::string_view reply) {
    const platform::Deadline giveUp = platform::Deadline::After(5000);
    std::string got;
    while (!giveUp.Expired()) {
      board::testing::WriteToPort(port, command);
      const platform::Deadline attempt = platform::Deadline::Earliest(platform::Deadline::After(500), giveUp);
      while (!attempt.Expired()) {
        if (const auto c = port.ReceiveWait(attempt)) got.push_back(static_cast<char>(*c));
        if (got.find(reply) != std::string::npos) return true;
      }
    }
    return false;
  }

  // Runs kvix with `args` in the background; its console output goes to a file.
  void StartBoard(const std::string& args) {
    // The shell's own number is the board's once it has exec'd.
    const std::string script = "cd '" + root_.string() + "' && echo $$ >'" + (root_ / "board.pid").string() +
                               "' && KVIX='" + store_.string() + "' exec '" +
                               BinaryPath("kvix").string() + "' " + args + " </dev/null >'" +
                               (root_ / "console.txt").string() + "' 2>&1";
    board_ = std::thread([this, script] { exitCode_ = platform::RunProgram({"/bin/sh", {"-c", script}}); });
  }

  void Send(std::string_view keys) { caller_->Send(keys); }
  // Waits for the text; on failure the test fails with what did arrive.
  bool WaitFor(std::string_view text, int timeoutMs = 5000) {
    if (caller_->WaitFor(text, timeoutMs)) return true;
    ADD_FAILURE() << "no \"" << text << "\" from the board; it sent: \"" << caller_->Unconsumed() << "\"";
    return false;
  }
  // The board's exit code, once it has ended (the caller hangs up first when
  // the board is still running after `timeoutMs`).
  int Finish(int timeoutMs = 5000) {
    if (!caller_->WaitClosed(timeoutMs)) caller_->Hangup();
    if (board_.joinable()) board_.join();
    return exitCode_;
  }
  // Sends the running board a signal ("TERM", "HUP"); false when it has no
  // process number yet or the signal could not be sent.
  bool Signal(const std::string& name) {
    const std::string pid = ReadWholeFile(root_ / "board.pid");
    if (pid.empty()) return false;
    return platform::RunProgram({"/bin/sh", {"-c", "kill -" + name + " " + pid}}) == 0;
  }
  std::string Console() const { return ReadWholeFile(root_ / "console.txt"); }
  std::string Log() const { return ReadWholeFile(store_ / "KVIX.LOG"); }

 private:
  std::filesystem::path root_, store_;
  std::optional<board::testing::LineDriver> driver_;
  std::optional<TelnetCaller> caller_;
  std::thread board_;
  int exitCode_ = -1;
  bool ready_ = false;
};

}  // namespace kvix::parser::testing
