// The options on their own: which settings a command line gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvix/startup/command_line.h"

namespace kvix::startup {
namespace {

// Word lists go straight to ParseOptions with a fixed clock, and the settings that come back are
// compared field by field, so no board is started. One test walks a table of accepted lines; the
// other takes the time limit and the longest name. Both go through Parse, which supplies the same
// base settings each time.
constexpr std::uint32_t kNow = 1000000;

ParsedOptions Parse(std::vector<std::string_view> args) {
  board::ProgramSettings base;
  // The base already holds the default limit, which the empty command line below must give back.
  base.externalLimit = kNow + board::kRunLimitSeconds;
  return ParseOptions(args, base, kNow);
}

TEST(CommandLineTest, SettingsOfValidLines) {
  struct Case {
    std::vector<std::string_view> args;
    std::uint16_t port;
    std::uint32_t speed;
    std::uint8_t frontEndPort;
    bool hangup;
    std::string argBuffer;
  };
  const Case cases[] = {
      {{"-b2400", "-p1"}, 1, 2400, 0, true, ""},
      {{"-B2400", "/P1"}, 1, 2400, 0, true, ""},
      {{"-b2400"}, 0, 0, 0, false, ""},  // either alone: console session
      {{"-p1"}, 0, 0, 0, false, ""},
      {{}, 0, 0, 0, false, ""},
      {{"-p2", "-b115200"}, 2, 115200, 0, true, ""},
      {{"-p1", "-b57600", "-n"}, 1, 57600, 0, false, ""},
      {{"-u", "  Kalle Anka  ", "-p1", "-b38400"}, 1, 38400, 0, true, "Kalle Anka"},
      {{"-a", "-p3", "-b9600", "-u", "Kalle"}, 0, 0, 3, true, ""},  // hook decides the line
      {{"word", "-l", "-p1", "-b300"}, 1, 300, 0, true, ""},
      {{"-u", "-p1"}, 0, 0, 0, false, "-p1"},  // the word after -u is the name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : std::string(c.args[0]));
    const ParsedOptions parsed = Parse(c.args);
    // A refused row ends the whole test here, so the rows after it go unchecked.
    ASSERT_FALSE(parsed.refusal) << parsed.refusal->text;
    EXPECT_EQ(parsed.settings.linePort, c.port);
    EXPECT_EQ(parsed.settings.lineSpeed, c.speed);
    EXPECT_EQ(parsed.settings.frontEndPort, c.frontEndPort);
    EXPECT_EQ(parsed.settings.hangupAtLogout, c.hangup);
    EXPECT_EQ(parsed.settings.argBuffer, c.argBuffer);
  }
}

TEST(CommandLineTest, TimeLimitAndLongNames) {
  // The option counts minutes: 30 * 60 = 1800 seconds after kNow.
  EXPECT_EQ(Parse({"-t30"}).settings.externalLimit, kNow + 1800);
  EXPECT_EQ(Parse({}).settings.externalLimit, kNow + board::kRunLimitSeconds);
  // This many minutes overflows 32 bits once turned into seconds, so the limit must stop at the
  // highest value and not wrap round.
  EXPECT_EQ(Parse({"-t4294967295"}).settings.externalLimit, UINT32_MAX);
  // The name must stay longer than kArgBufferLimit, or the size check below fails.
  const std::string longName(200, 'n');
  EXPECT_EQ(Parse({"-u", longName}).settings.argBuffer.size(), board::kArgBufferLimit);
}

}  // namespace
}  // namespace kvix::startup
