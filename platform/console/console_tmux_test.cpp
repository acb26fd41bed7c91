// The console on a real terminal: the probe program runs in a detached tmux
// session, keys are sent with send-keys and the screen read with capture-pane.
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Returns the command's standard output and drops its exit status; a pipe that can't be opened
// gives an empty string, just like a command that prints nothing.
std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
  ::pclose(pipe);
  return out;
}

bool TmuxAvailable() { return std::system("tmux -V >/dev/null 2>&1") == 0; }

// A tmux server of its own, on a socket named after the process id, so that neither the user's
// sessions nor a parallel test run is touched. The configuration is read from /dev/null, which
// keeps personal key bindings and settings out.
class TmuxSession {
 public:
  TmuxSession() : socket_("kvixconsole" + std::to_string(::getpid())) {}
  ~TmuxSession() { Tmux("kill-server"); }  // only the server on our own socket

  std::string Tmux(const std::string& arguments) {
    return Run("tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null");
  }
  std::string Screen() { return Tmux("capture-pane -p -t probe"); }
  void Send(const std::string& keys) { Tmux("send-keys -t probe " + keys); }

  // Waits, up to a generous bound, for text to appear on the screen.
  bool WaitFor(const std::string& text) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < giveUp) {
      if (Screen().find(text) != std::string::npos) return true;
      ::poll(nullptr, 0, 20);
    }
    return false;
  }

 private:
  std::string socket_;
};

TEST(ConsoleTmuxTest, ScreenKeysAndRestoreOnARealTerminal) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const fs::path probe = fs::path(BBS_BINARY_DIR) / "bin" / "console_probe";
  ASSERT_TRUE(fs::exists(probe)) << probe;
  const fs::path dir = fs::temp_directory_path() / ("kvixconsole" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path stty = dir / "stty.txt";

  TmuxSession tmux;
  // The steps run in order in one pane: the probe, then stty recording the modes it left behind,
  // then the marker. The final sleep keeps the pane alive, as it would otherwise close before its
  // screen could be read.
  const std::string script = probe.string() + "; stty -a > " + stty.string() +
                             "; echo PROBE-EXITED; exec sleep 60";
  tmux.Tmux("new-session -d -x 80 -y 25 -s probe \"sh -c '" + script + "'\"");
  ASSERT_TRUE(tmux.WaitFor("console probe ready")) << tmux.Screen();

  std::istringstream lines(tmux.Screen());
  std::string line, last;
  int count = 0;
  while (std::getline(lines, line)) last = line, ++count;
  EXPECT_EQ(count, 25);
  // The values come from ShowStatus() in the probe; its 65 minutes show as 01:05.
  EXPECT_EQ(last, " Test Sysop                                       Baud: 38400  Priv: 10  01:05l")
      << "the status line on the terminal's last row";
  EXPECT_NE(tmux.Screen().find("Tangenter: åäö ÅÄÖ"), std::string::npos);

  struct Case { const char* keys; const char* shown; };
  // Old lines stay on the screen, so each case needs a code that no earlier key has printed, or
  // WaitFor() would succeed on the old text. Waiting after each key also keeps the lone Escape
  // apart from the next key, whose own bytes could otherwise complete a sequence.
  for (const Case& c : {Case{"F1", "key 13B"}, {"M-x", "key 12D"}, {"Escape", "key 01B"},
                        {"Up", "key 148"}, {"Home", "key 147"}, {"End", "key 14F"},
                        {"PageDown", "key 151"}, {"IC", "key 152"}, {"DC", "key 153"},
                        {"F10", "key 144"}, {"S-F1", "key 154"}, {"C-Left", "key 173"},
                        {"C-c", "key 003"}, {"BSpace", "key 008"}, {"ö", "key 094"}}) {
    SCOPED_TRACE(c.keys);
    tmux.Send(c.keys);
    EXPECT_TRUE(tmux.WaitFor(c.shown)) << tmux.Screen();
  }

  tmux.Send("w");
  ASSERT_TRUE(tmux.WaitFor("┌ Debug ─")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("│ Conference Test #513"), std::string::npos) << tmux.Screen();
  // This key only closes the debug window: ShowDebugWindow() reads it and drops it, so no code is
  // printed. The Enter after it is reported by the main loop, which proves that the window has
  // closed.
  tmux.Send("x");
  tmux.Send("Enter");
  ASSERT_TRUE(tmux.WaitFor("key 00D")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Debug"), std::string::npos) << "the screen under the window is back";

  tmux.Send("q");
  // The marker is printed after stty has finished, so the settings file is complete from here on.
  ASSERT_TRUE(tmux.WaitFor("PROBE-EXITED")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("console probe ready"), std::string::npos)
      << "the shell's screen is back, not the console's";
  std::ifstream settings(stty);
  std::set<std::string> modes;
  // stty writes a mode that is off with a leading minus, as in "-icanon". Comparing whole words
  // thus tells on from off, which a search for a substring would not.
  for (std::string word; settings >> word;) modes.insert(word);
  for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost", "ixon"}) {
    SCOPED_TRACE(mode);
    EXPECT_TRUE(modes.count(mode)) << "the shell gets its terminal back as it was";
  }
  fs::remove_all(dir);
}

}  // namespace
