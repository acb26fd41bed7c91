// Every program's refusal on a real terminal (a tmux pane, as the sysop's
// screen): the terminal's settings ("stty -g") are the same after the
// program as before it, so the operator loop's next lines are not a
// staircase, and the lines printed after it start at the left margin.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "platform/process/run_program.h"
#include "platform/time/deadline.h"
#include "platform/time/delay.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

std::string Binary(const char* name) { return std::string(BBS_BINARY_DIR) + "/bin/" + name; }

std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(TerminalRestoreTest, EveryRefusalGivesTheTerminalBackAsItFoundIt) {
  if (!platform::FindProgram("tmux")) GTEST_SKIP() << "tmux is not installed";
  if (!platform::FindProgram("flock")) GTEST_SKIP() << "flock is not installed";
  std::random_device random;
  const std::string tag = std::to_string(random() % 1000000000u);
  const fs::path root = fs::path(testing::TempDir()) / ("terminal_restore_" + tag);
  fs::remove_all(root);
  fs::create_directories(root / "empty");
  // Without lined.cfg lined starts on its default port; a mistaken one is a
  // refusal that does not depend on whether that port happens to be free.
  fs::create_directories(root / "badline");
  std::ofstream(root / "badline" / "lined.cfg") << "port1.kind = telnett\n";
  const fs::path store = root / "board";
  ASSERT_EQ(platform::RunProgram({Binary("kvixsetup"), {"init", store.string()}}), 0);
  // Runs the command in the pane between two "stty -g", then prints a line.
  {
    std::ofstream script(root / "run.sh");
    script << "cd \"$1\"; shift\n"
              "stty -g >\"$OUT.before\"\n"
              "\"$@\"; echo $? >\"$OUT.code\"\n"
              "printf 'after one\\nafter two\\n'\n"
              "stty -g >\"$OUT.after\"\n"
              ": >\"$OUT.done\"\n"
              "exec sleep 60\n";
  }
  struct Case {
    const char* name;
    fs::path dir;
    std::vector<std::string> command;
    int code;
  };
  const std::string lock = (store / "KVIX.LCK").string();
  const Case cases[] = {
      {"kvix beside a live board", store, {"flock", lock, Binary("kvix")}, 38},
      {"kvix on a line without its driver", store, {Binary("kvix"), "-p1", "-b38400"}, 34},
      {"kvix without a store", root / "empty", {Binary("kvix")}, 16},
      {"hook without HOOK.CFG", root / "empty", {Binary("hook"), "1zcJ"}, 1},
      {"hook without its line driver", store, {Binary("hook"), "1zcJ"}, 1},
      {"toss beside a live board", store, {"flock", lock, Binary("toss"), "TOSS"}, 1},
      {"lined with a mistaken lined.cfg", root / "badline", {Binary("lined"), "-d", (root / "badline").string()}, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A tmux server of its own: one just killed may still be going away.
    const std::string socket = "terminal_restore_" + tag + "_" + std::to_string(++n);
    const std::string out = (root / ("case" + std::to_string(n))).string();
    std::string line = "env 'OUT=" + out + "' 'KVIX=" + (c.dir == store ? store.string() : c.dir.string()) +
                       "' sh '" + (root / "run.sh").string() + "' '" + c.dir.string() + "'";
    for (const std::string& word : c.command) line += " '" + word + "'";
    ASSERT_EQ(platform::RunProgram({"tmux", {"-L", socket, "-f", "/dev/null", "new-session", "-d", "-x", "100", "-y",
                                             "30", "-s", "t", line}}),
              0);
    const platform::Deadline until = platform::Deadline::After(10000);
    while (!fs::exists(out + ".done") && !until.Expired()) platform::SleepMilliseconds(50);
    const fs::path screenFile = out + ".screen";
    platform::RunProgram({"tmux", {"-L", socket, "capture-pane", "-t", "t", ";", "save-buffer", screenFile.string()}});
    platform::RunProgram({"tmux", {"-L", socket, "kill-server"}});
    ASSERT_TRUE(fs::exists(out + ".done")) << ReadWhole(screenFile);
    EXPECT_EQ(std::stoi(ReadWhole(out + ".code")), c.code) << ReadWhole(screenFile);
    EXPECT_EQ(ReadWhole(out + ".after"), ReadWhole(out + ".before")) << ReadWhole(screenFile);
    const std::string screen = ReadWhole(screenFile);
    const std::size_t after = screen.find("after one\nafter two\n");
    EXPECT_TRUE(after != std::string::npos && (after == 0 || screen[after - 1] == '\n')) << screen;
    fs::remove(store / "KVIX.LCK");
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace tools
