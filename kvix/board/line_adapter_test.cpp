// The board's terminal output over the real line: lined on loopback, a TCP
// caller, the output attached through the line adapter.
#include "kvix/board/line_adapter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kvix/board/caller_test_support.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/startup_output.h"
#include "kvix/terminal/char_tables.h"
#include "kvix/terminal/output.h"
#include "kvix/terminal/process_output.h"

namespace kvix::board {
namespace {

namespace fs = std::filesystem;
using testing::Caller;
using testing::LineDriver;

class LineAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kvix_line_adapter_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    driver_.emplace(dir_);
    ASSERT_TRUE(driver_->Start());
    line_.emplace(dir_);
    testing::AnswerCall(*line_, caller_, driver_->TcpPort());
  }
  void TearDown() override {
    line_.reset();
    driver_.reset();
    fs::remove_all(dir_);
  }

  fs::path dir_;
  std::optional<LineDriver> driver_;
  std::optional<Caller> caller_;
  std::optional<platform::Line> line_;
};

// An "ANSI-BBS" caller with colours on; slot 0 white on black, slot 3 bright red.
void UseAnsiColourCaller(kvix::terminal::Output& out) {
  std::vector<std::uint8_t> attributes(kvix::terminal::kColourSlots, 0);
  std::vector<std::uint8_t> colours(kvix::terminal::kColourSlots, 0x07);
  colours[3] = 0x0C;
  out.SetColourTables(attributes, colours);
  kvix::terminal::TerminalSettings ansi;
  ansi.TermType = 1;
  ansi.TermFlags = kvix::terminal::kTermColours;
  ansi.ScreenLines = 0;
  out.SetTerminal(ansi);
}

TEST_F(LineAdapterTest, TextReachesTheCallerWithCrLfAndColourSequences) {
  kvix::terminal::CharTables tables;
  kvix::terminal::Output out(tables);
  LineAdapter adapter(*line_);
  out.AttachLine(&adapter);
  UseAnsiColourCaller(out);

  out.OutStr("abc\n");
  out.SetColour(3);
  out.OutStr("Fel\n");
  out.SetColour(0);
  out.DrainOutput();
  // Unknown terminal state first: the change starts with a reset parameter;
  // back to plain white on black is the bare reset.
  EXPECT_EQ(caller_->ReceiveUntil("Fel\r\n\x1b[m"), "abc\r\n\x1b[;1;31mFel\r\n\x1b[m");
  EXPECT_FALSE(out.State().carrierLost);
}

TEST_F(LineAdapterTest, ReportsGoOutInTheErrorColourAndThePreviousColourComesBack) {
  kvix::terminal::Output& out = kvix::terminal::ProcessOutput();
  LineAdapter adapter(*line_);
  out.AttachLine(&adapter);
  UseAnsiColourCaller(out);
  out.ResetColour(0);
  EXPECT_EQ(caller_->ReceiveUntil("\x1b[m"), "\x1b[m");  // the terminal's state is known now
  caller_->Received().clear();

  ShowReport("\n%%% Error in Get() - File file  Line 1\n");
  out.DrainOutput();
  EXPECT_EQ(caller_->ReceiveUntil("Line 1\r\n\x1b[m"),
            "\x1b[1;31m\r\n%%% Error in Get() - File file  Line 1\r\n\x1b[m");
  EXPECT_EQ(out.CurrentColour(), 0);
  out.AttachLine(nullptr);
  out.SetTerminal({});
}

TEST_F(LineAdapterTest, CallerHangingUpSilencesTheOutputOnBothSides) {
  kvix::terminal::CharTables tables;
  kvix::terminal::Output out(tables);
  LineAdapter adapter(*line_);
  out.AttachLine(&adapter);
  out.OutStr("hej\n");
  EXPECT_EQ(caller_->Receive(5), "hej\r\n");

  caller_->Close();
  const platform::Deadline until = platform::Deadline::After(3000);
  while (line_->Port()->Carrier() && !until.Expired()) line_->Port()->WaitDriver(until);
  EXPECT_FALSE(out.CheckCarrier());
  EXPECT_TRUE(out.State().carrierLost);
  EXPECT_TRUE(out.State().outputAborted);
  EXPECT_TRUE(line_->CarrierLost());  // the line's own flag follows
  out.OutStr("more\n");              // returns at once, nothing waits on the dead line
  out.DrainOutput();
}

TEST_F(LineAdapterTest, CallerWhoTakesNothingCountsAsGoneAfterTheStallLimit) {
  kvix::terminal::CharTables tables;
  kvix::terminal::Output out(tables);
  LineAdapter adapter(*line_);
  adapter.SetStallLimit(300);
  out.AttachLine(&adapter);
  // The caller never reads: the driver's and the sockets' buffers fill, then
  // nothing moves; the write loop must end rather than wait for ever.
  const std::string block(4096, 'x');
  for (int i = 0; i < 100000 && !out.State().carrierLost; ++i) out.OutStr(block);
  EXPECT_TRUE(out.State().carrierLost);
}

TEST(CallerLineDroppedTest, ConsoleSessionNeverDrops) {
  Program().linePort = 0;
  kvix::terminal::ProcessOutput().State().carrierLost = true;
  EXPECT_FALSE(CallerLineDropped());
  kvix::terminal::ProcessOutput().State().carrierLost = false;
}

}  // namespace
}  // namespace kvix::board
