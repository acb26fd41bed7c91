// The activity log on a real file: entry prefix, banner, continuation lines,
// and the switch that keeps the file untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "kvix/board/board_log.h"
#include "kvix/board/dos_path.h"

namespace kvix::board {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class BoardLogTest : public ::testing::Test {
 protected:
  // The directory carries the running test's name, so each test of the fixture writes a KVIX.LOG
  // of its own; clearing it first matters because the log is only appended to.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kvix_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The settings are process-wide: the default ones switch the log off again, so nothing logged
    // later goes to the removed directory.
    InstallLogSettings({});
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST(BoardLogTextTest, PrefixAndBanner) {
  EXPECT_EQ(LogEntryText('$', "User Kalle logged on\r\n", 9, 5, 3),
            "$  9.05.03  User Kalle logged on\r\n");
  EXPECT_EQ(LogEntryText('+', "x", 23, 59, 59), "+ 23.59.59  x");
  EXPECT_EQ(LogEntryText(' ', "rest\r\n", 9, 5, 3), "rest\r\n");
  // Weekdays count from Sunday as 0 and months from 1, so 5 gives "Fri" and 6 gives "Jun"; the
  // year is taken modulo 100, so 2000 prints "00".
  EXPECT_EQ(LogBannerText(5, 7, 6, 1996), "\r\n----------  Fri 7 Jun 96, KVIX 0.90\r\n");
  EXPECT_EQ(LogBannerText(6, 1, 1, 2000), "\r\n----------  Sat 1 Jan 00, KVIX 0.90\r\n");
  EXPECT_EQ(LogBannerText(1, 9, 12, 2024), "\r\n----------  Mon 9 Dec 24, KVIX 0.90\r\n");
}

TEST(DosPathTest, DirectorySettings) {
  struct Case {
    const char* setting;
    const char* path;
  };
  // Path equality sees a trailing slash, so "LOGS/" and "LOGS" would not match; an empty setting
  // and a bare drive both come to ".".
  for (const Case& c : {Case{"", "."}, Case{"C:\\LOGS\\", "/LOGS/"}, Case{"LOGS\\", "LOGS/"}, Case{"c:", "."},
                        Case{"log/", "log/"}, Case{"\\var\\log\\kvix\\", "/var/log/kvix/"}}) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(DirectorySetting(c.setting), fs::path(c.path));
  }
}

TEST_F(BoardLogTest, EntriesAppendWithContinuationsAndBanner) {
  InstallLogSettings({dir_.string() + "/", true});
  Log(kLogBanner, "ignored");
  Log(kLogUser, "User %s logged on\r\n", "Kalle Anka");
  Log(kLogCall, "Sysop called: ");
  Log(kLogContinuation, "answered\r\n");
  Log(0, "never written\r\n");
  const std::string text = ReadAll(dir_ / "KVIX.LOG");
  // The times come from the real clock, so the pattern fixes only their shape. regex_match must
  // cover the whole text: an entry written for letter 0, or a prefix before "answered", would fail
  // it.
  const std::regex expected(
      "\r\n----------  (Sun|Mon|Tue|Wed|Thu|Fri|Sat) [0-9]{1,2} [A-Z][a-z]{2} [0-9]{2}, KVIX 0\\.90\r\n"
      "\\$ [ 12][0-9]\\.[0-5][0-9]\\.[0-6][0-9]  User Kalle Anka logged on\r\n"
      "\\+ [ 12][0-9]\\.[0-5][0-9]\\.[0-6][0-9]  Sysop called: answered\r\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST_F(BoardLogTest, LongMessagesAreCutNotOverrun) {
  InstallLogSettings({dir_.string(), true});
  // The blank letter adds no prefix, so the file shows the bare cut: 511 characters fit in the
  // 512-byte buffer beside the terminating zero.
  const std::string huge(2000, 'x');
  Log(kLogContinuation, "%s", huge.c_str());
  EXPECT_EQ(ReadAll(dir_ / "KVIX.LOG"), std::string(kLogMessageBuffer - 1, 'x'));
}

TEST_F(BoardLogTest, SwitchedOffTouchesNoFile) {
  InstallLogSettings({dir_.string(), false});
  Log(kLogBanner, "%s", "");
  Log(kLogUser, "User %s logged on\r\n", "x");
  EXPECT_FALSE(fs::exists(dir_ / "KVIX.LOG"));
}

}  // namespace
}  // namespace kvix::board
