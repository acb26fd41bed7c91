// The real hook with no terminal, its standard output a pipe, as a script or
// a service manager starts it: each reason it stops is there in plain UTF-8
// lines with the exit code 1, not only on a screen nobody sees.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/process/run_program.h"

namespace {

namespace fs = std::filesystem;

TEST(HookHeadlessTest, EveryFatalReasonReachesStandardOutput) {
  struct Case {
    const char* name;
    const char* config;  // nullptr: no HOOK.CFG
    const char* said;
  };
  const Case cases[] = {
      {"no configuration", nullptr, "% Could not open HOOK.CFG\n"},
      {"a wrong line", "Port=1\nLocked=1\n", "% Error in HOOK.CFG line 2\n"},
      {"no line driver", "Port=1\nBaudrate=38400\nModemInit=ATZ^M\nOK=OK\nRING=RING\n", "% FOSSIL not installed\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = fs::path(testing::TempDir()) / "hook_headless";
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.config != nullptr) std::ofstream(dir / "HOOK.CFG") << c.config;
    const fs::path out = dir / "out.txt";
    // setsid: no controlling terminal either, also when the tests are run
    // from one, as under a service manager.
    const std::string run = "cd '" + dir.string() + "' && { setsid -w '" + std::string(BBS_BINARY_DIR) +
                            "/bin/hook' 1zcJ </dev/null; echo $? >code; } | cat >'" + out.string() + "'";
    ASSERT_EQ(platform::RunProgram({"/bin/sh", {"-c", run}}), 0);
    std::ifstream in(out, std::ios::binary);
    const std::string said{std::istreambuf_iterator<char>(in), {}};
    std::ifstream codeFile(dir / "code");
    int code = -1;
    codeFile >> code;
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("HOOK version 1.20"), std::string::npos) << said;
    EXPECT_EQ(said.find('\r'), std::string::npos) << said;
  }
}

}  // namespace
