// The board's start-up and exit messages at a real caller: a store made by
// kvixsetup, lined on loopback, the call answered as a front end would, then
// the kvix binary on port 1.
#include "kvix/board/startup_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "kvix/board/caller_test_support.h"
#include "platform/process/run_program.h"

namespace kvix::board {
namespace {

namespace fs = std::filesystem;
using testing::Caller;
using testing::LineDriver;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

fs::path Bin(const char* name) { return fs::path(BBS_BINARY_DIR) / "bin" / name; }

class CallerSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("kvix_caller_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    store_ = root_ / "board";
    fs::create_directories(root_);
    ASSERT_EQ(platform::RunProgram({Bin("kvixsetup").string(), {"init", store_.string()}}), 0);
    ASSERT_EQ(platform::RunProgram({Bin("kvixsetup").string(), {"set", store_.string(), "dir.log", ""}}), 0);
    driver_.emplace(store_);
    ASSERT_TRUE(driver_->Start());
  }
  void TearDown() override {
    driver_.reset();
    fs::remove_all(root_);
  }

  // Answers the call and leaves it to the board, as the front end does.
  void AnswerAndLeave() {
    platform::Line line(store_);
    testing::AnswerCall(line, caller_, driver_->TcpPort());
  }

  int Kvix(const std::string& args) {
    const std::string script = "cd '" + root_.string() + "' && KVIX='" + store_.string() + "' '" +
                               Bin("kvix").string() + "' " + args + " </dev/null >'" +
                               (root_ / "out.txt").string() + "' 2>&1";
    return platform::RunProgram({"/bin/sh", {"-c", script}});
  }

  // After a run with "-n": the board left the call up, so a program opening
  // the line reaches the same caller; then the call is ended for the next case.
  bool CallStillUpThenHangUp() {
    platform::Line line(store_);
    if (line.OpenLine(1, 38400) != platform::Line::kSignature) return false;
    testing::WriteToPort(*line.Port(), "still here");
    const bool reached = caller_->ReceiveUntil("still here").find("still here") != std::string::npos;
    line.SetDTR(false);
    return reached && caller_->WaitClosed();
  }

  fs::path root_, store_;
  std::optional<LineDriver> driver_;
  std::optional<Caller> caller_;
};

TEST_F(CallerSessionTest, MessagesAfterTheLineOpensReachTheCallerAndTheConsole) {
  struct Case {
    const char* name;
    const char* marker;  // created in the store before the run
    const char* args;
    int exitCode;
    const char* message;
    bool hungUp;
  };
  const Case cases[] = {
      {"maintenance", "maint.lck", "-p1 -b38400 -n", 33, "Data files invalid, please contact Sysop.", false},
      {"repair", "dirty.lck", "-p1 -b38400", 3, "System files may be corrupt, calling fixGit()", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(store_ / c.marker).close();
    AnswerAndLeave();
    ASSERT_TRUE(caller_);
    EXPECT_EQ(Kvix(c.args), c.exitCode);
    const std::string expected = std::string(c.message) + "\r\n";
    EXPECT_EQ(caller_->ReceiveUntil(expected).rfind(expected, 0), 0u) << caller_->Received();
    // The sysop's copy, before what the exit handler adds.
    EXPECT_EQ(ReadAll(root_ / "out.txt").rfind(std::string(c.message) + "\n", 0), 0u);
    EXPECT_FALSE(fs::exists(store_ / "KVIX.LCK"));
    if (c.hungUp) {
      EXPECT_TRUE(caller_->WaitClosed());  // DTR lowered at the end
    } else {
      EXPECT_TRUE(CallStillUpThenHangUp());  // "-n": the front end keeps the caller
    }
    fs::remove(store_ / c.marker);
    fs::remove(store_ / "SYSFIX.LCK");
    caller_.reset();
  }
}

// Nobody logged in when the carrier dropped: the run ends as a failed login.
TEST_F(CallerSessionTest, CallerGoneBeforeLoginEndsTheRunWithoutALock) {
  AnswerAndLeave();
  ASSERT_TRUE(caller_);
  caller_->Close();
  EXPECT_EQ(Kvix("-p1 -b38400 -n"), 4);
  EXPECT_FALSE(fs::exists(store_ / "KVIX.LCK"));
  EXPECT_FALSE(fs::exists(store_ / "dirty.lck"));
}

}  // namespace
}  // namespace kvix::board
