// The board on a real terminal: kvix runs in a detached tmux session; what it
// writes to the terminal is recorded with pipe-pane and the screen read with
// capture-pane once it has ended.
#include "kvix/board/local_console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "platform/process/run_program.h"
#include "platform/time/deadline.h"
#include "platform/time/delay.h"

namespace kvix::board {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

bool TmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

class TmuxSession {
 public:
  TmuxSession() : socket_("kvixboard" + std::to_string(std::random_device{}())) {}
  ~TmuxSession() { Tmux("kill-server"); }  // only the server on our own socket

  std::string Tmux(const std::string& arguments) {
    return Run("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
  }
  std::string Screen() { return Tmux("capture-pane -p -t board"); }

  // Waits, up to a generous bound, for text to appear on the screen.
  bool WaitFor(const std::string& text) {
    const platform::Deadline giveUp = platform::Deadline::After(10000);
    while (!giveUp.Expired()) {
      if (Screen().find(text) != std::string::npos) return true;
      platform::Delay(20);
    }
    return false;
  }

 private:
  std::string socket_;
};

class LocalConsoleTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    bin_ = fs::path(BBS_BINARY_DIR) / "bin";
    dir_ = fs::temp_directory_path() / ("kvix_console_" + std::to_string(std::random_device{}()));
    store_ = dir_ / "board";
    fs::create_directories(dir_);
    ASSERT_EQ(platform::RunProgram({(bin_ / "kvixsetup").string(), {"init", store_.string()}}), 0);
    ASSERT_EQ(platform::RunProgram({(bin_ / "kvixsetup").string(), {"set", store_.string(), "dir.log", ""}}), 0);
  }
  void TearDown() override {
    // A board still waiting for keys is ended by its own process id.
    const std::string pid = ReadAll(dir_ / "pid");
    if (!pid.empty()) platform::RunProgram({"/bin/kill", {"-KILL", pid.substr(0, pid.find('\n'))}});
    tmux_.reset();
    fs::remove_all(dir_);
  }

  // Starts the board in the pane once the recording of what it draws is in place.
  void StartBoard() {
    tmux_.emplace();
    const std::string d = dir_.string();
    const std::string script = "stty -g > " + d + "/before; read go; KVIX=" + store_.string() + " " +
                               (bin_ / "kvix").string() + " & echo \\$! > " + d +
                               "/pid; wait \\$!; echo BOARD-EXIT=\\$?; stty -g > " + d +
                               "/after; exec sleep 60";
    tmux_->Tmux("new-session -d -x 80 -y 25 -s board \"sh -c '" + script + "'\"");
    tmux_->Tmux("pipe-pane -o -t board 'cat >> " + d + "/drawn'");
    tmux_->Tmux("send-keys -t board Enter");
  }
  bool AlternateScreen() { return tmux_->Tmux("display -p -t board '#{alternate_on}'") == "1\n"; }

  fs::path bin_, dir_, store_;
  std::optional<TmuxSession> tmux_;
};

TEST_F(LocalConsoleTmuxTest, SessionShowsOnTheConsolesOwnScreen) {
  StartBoard();
  ASSERT_TRUE(tmux_->WaitFor("Namn:")) << tmux_->Screen();  // the login prompt, as the caller sees it
  EXPECT_TRUE(AlternateScreen());
  EXPECT_NE(tmux_->Screen().find("KVIX version 0.90"), std::string::npos);
}

TEST_F(LocalConsoleTmuxTest, TerminalIsGivenBackAndTheExitMessageStaysReadable) {
  std::ofstream(store_ / "maint.lck").close();  // the run ends after the console is up
  StartBoard();
  ASSERT_TRUE(tmux_->WaitFor("BOARD-EXIT=")) << tmux_->Screen();

  const std::string screen = tmux_->Screen();
  EXPECT_NE(screen.find("BOARD-EXIT=33"), std::string::npos) << screen;
  // The console's screen is gone with the board; what it showed of the end
  // is repeated on the sysop's own screen.
  EXPECT_NE(screen.find("Data files invalid, please contact Sysop."), std::string::npos) << screen;
  EXPECT_FALSE(AlternateScreen());
  EXPECT_EQ(ReadAll(dir_ / "before"), ReadAll(dir_ / "after")) << "terminal mode restored";
  EXPECT_FALSE(fs::exists(store_ / "KVIX.LCK"));

  // While it ran, the board drew the message on the console's own screen
  // (word by word: the renderer skips the blank cells between them).
  const std::string drawn = ReadAll(dir_ / "drawn");
  const std::size_t entered = drawn.find("\x1b[?1049h");
  const std::size_t shown = drawn.find("Sysop.", entered == std::string::npos ? 0 : entered);
  const std::size_t left = drawn.find("\x1b[?1049l", shown == std::string::npos ? 0 : shown);
  EXPECT_NE(entered, std::string::npos);
  EXPECT_NE(shown, std::string::npos);
  EXPECT_NE(left, std::string::npos);
}

}  // namespace
}  // namespace kvix::board
