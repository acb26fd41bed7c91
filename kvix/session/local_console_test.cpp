// The board on a real terminal: kvix runs in a detached tmux session; what it
// writes to the terminal is recorded with pipe-pane and the screen read with
// capture-pane once it has ended.
#include "kvix/session/local_console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "platform/process/run_program.h"
#include "platform/time/deadline.h"
#include "platform/time/delay.h"

namespace kvix::session {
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

TEST(LocalConsoleTmuxTest, SessionIsDrawnOnTheTerminalWhichIsGivenBackAtExit) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const fs::path bin = fs::path(BBS_BINARY_DIR) / "bin";
  const fs::path dir = fs::temp_directory_path() / ("kvix_console_" + std::to_string(std::random_device{}()));
  const fs::path store = dir / "board";
  fs::create_directories(dir);
  ASSERT_EQ(platform::RunProgram({(bin / "kvixsetup").string(), {"init", store.string()}}), 0);
  ASSERT_EQ(platform::RunProgram({(bin / "kvixsetup").string(), {"set", store.string(), "dir.log", ""}}), 0);

  TmuxSession tmux;
  const std::string d = dir.string();
  // Waits for a RETURN so the recording is in place before the board starts.
  const std::string script = "stty -g > " + d + "/before; read go; KVIX=" + store.string() + " " +
                             (bin / "kvix").string() + " -u Kalle; echo BOARD-EXIT=\\$?; stty -g > " +
                             d + "/after; exec sleep 60";
  tmux.Tmux("new-session -d -x 80 -y 25 -s board \"sh -c '" + script + "'\"");
  tmux.Tmux("pipe-pane -o -t board 'cat >> " + d + "/drawn'");
  tmux.Tmux("send-keys -t board Enter");
  ASSERT_TRUE(tmux.WaitFor("BOARD-EXIT=")) << tmux.Screen();

  const std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("BOARD-EXIT=2"), std::string::npos) << screen;
  // The console's screen is gone with the board; what it showed of the start
  // is repeated on the sysop's own screen.
  EXPECT_NE(screen.find("KVIX version 0.90"), std::string::npos) << screen;
  EXPECT_EQ(tmux.Tmux("display -p -t board '#{alternate_on}'"), "0\n");
  EXPECT_EQ(ReadAll(dir / "before"), ReadAll(dir / "after")) << "terminal mode restored";
  EXPECT_FALSE(fs::exists(store / "KVIX.LCK"));

  // While it ran, the board drew the session on the console's own screen
  // (word by word: the renderer skips the blank cells between them).
  const std::string drawn = ReadAll(dir / "drawn");
  const std::size_t entered = drawn.find("\x1b[?1049h");
  const std::size_t shown = drawn.find("README", entered == std::string::npos ? 0 : entered);
  const std::size_t left = drawn.find("\x1b[?1049l", shown == std::string::npos ? 0 : shown);
  EXPECT_NE(entered, std::string::npos);
  EXPECT_NE(shown, std::string::npos);
  EXPECT_NE(left, std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kvix::session
