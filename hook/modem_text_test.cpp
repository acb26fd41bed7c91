// Command strings, response patterns and connect speed words.
#include "hook/modem_text.h"

#include <gtest/gtest.h>

#include "hook/connect_speed.h"

namespace {

using hook::ModemStep;

// Builds the expected steps for text that holds no pauses: one byte step per character, with no
// meaning given to carets or tildes. "AT^X" therefore becomes four plain steps, which is what
// "AT^^X" has to encode to.
std::vector<ModemStep> Bytes(std::string_view text) {
  std::vector<ModemStep> steps;
  for (char c : text) steps.push_back({.byte = static_cast<std::uint8_t>(c)});
  return steps;
}

TEST(ModemTextTest, CommandCaretsAndTildes) {
  const ModemStep pause{.pause = true};
  struct Row {
    std::string_view command;
    std::vector<ModemStep> steps;
  };
  // Bytes() would turn a "~" into an ordinary byte, so the pause is put in front by hand: one
  // pause step, then A, T, Z and CR, five steps in all.
  std::vector<ModemStep> initWithPause{pause};
  for (const ModemStep& s : Bytes("ATZ\r")) initWithPause.push_back(s);
  for (const auto& [command, steps] : {
           Row{"ATZ^M", Bytes("ATZ\r")},
           Row{"ATZ^m", Bytes("ATZ\r")},  // the letter is taken in upper case
           Row{"~ATZ^M", initWithPause},
           Row{"AT^^X", Bytes("AT^X")},
           Row{"+++^[", Bytes("+++\x1b")},
           Row{"AT^", Bytes("AT^")},      // nothing left to modify
           Row{"", {}},
       }) {
    SCOPED_TRACE(command);
    EXPECT_EQ(hook::EncodeModemCommand(command), steps);
  }
}

TEST(ModemTextTest, PatternsMatchTheStartOfTheLine) {
  struct Row {
    std::string_view pattern, line;
    std::optional<std::size_t> rest;
  };
  // The expected number is an offset into the line, not into the pattern. "A^^B" has four
  // characters but covers three of "a^b", giving 3; "^M" covers none, so "OK^M" on "OK" gives 2.
  for (const auto& [pattern, line, rest] : {
           Row{"OK", "OK", 2},
           Row{"ok", "OK", 2},
           Row{"OK", "OKAY", 2},
           Row{"OK", " OK", std::nullopt},
           Row{"OK^M", "OK", 2},
           Row{"OK^M", "OK ", std::nullopt},  // "^M" is the end of the line
           Row{"CONNECT", "connect 2400/ARQ", 7},
           Row{"RING ", "RING", std::nullopt},
           Row{"A^^B", "a^b", 3},
           Row{"", "", std::nullopt},         // an empty pattern never matches
           Row{"", "OK", std::nullopt},
           Row{"OK", "", std::nullopt},
       }) {
    SCOPED_TRACE(std::string(pattern) + " / " + std::string(line));
    EXPECT_EQ(hook::MatchResponse(pattern, line), rest);
  }
}

TEST(ConnectSpeedTest, WordsAndExitCodes) {
  struct Row {
    std::string_view rest;
    std::uint32_t speed;
    int exitCode;
  };
  // Each row starts with the text left over after the connect word. Blanks in front and words
  // behind a separator are accepted, but " 2400x" and the unlisted " 57600" both give speed 0 and
  // exit code 2, the same as no text.
  for (const auto& [rest, speed, exitCode] : {
           Row{" 300", 300, 3},          Row{" 14400/ARQ/V42BIS", 14400, 12},
           Row{"   2400", 2400, 7},      Row{" 38400", 38400, 21},
           Row{" 1275", 1275, 6},        Row{"", 0, 2},
           Row{" 57600", 0, 2},          Row{" 2400x", 0, 2},
           Row{" 33600 LAPM", 33600, 20},
       }) {
    SCOPED_TRACE(rest);
    const auto connect = hook::ParseConnectSpeed(rest);
    EXPECT_EQ(connect.speed, speed);
    EXPECT_EQ(hook::ExitCodeFor(connect), exitCode);
  }
}

}  // namespace
