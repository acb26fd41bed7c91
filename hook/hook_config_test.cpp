// "HOOK.CFG" lines and what they set, and the messages that stop a run.
#include "hook/hook_config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "hook/hook_config_writer.h"

namespace {

namespace fs = std::filesystem;
using hook::HookConfigError;
using hook::HookSettings;

// Calls SplitConfigLine on single lines, below the level where keys are looked up or values
// checked, so a key no setting has, such as "Port " with its blank, still comes back as a key.
TEST(HookConfigTest, SplittingKeysAndValues) {
  struct Row {
    std::string_view line;
    // Both are set or both are empty in a row. The loop takes the key's presence as the expected
    // presence of the whole split and then dereferences both, so a row with a key but no value
    // would read an empty optional.
    std::optional<std::string> key, value;
  };
  // The elements name Row because a range-for over a braced list must deduce one element type from
  // it.
  for (const auto& [line, key, value] : {
           Row{"Baudrate:2400", "Baudrate", "2400"},
           Row{"Baudrate=  2400", "Baudrate", "2400"},
           Row{"  Port=1", "Port", "1"},
           Row{"Port = 1", "Port ", "1"},              // the blank stays in the key
           Row{"Baudrate 2400", "Baudrate 2400", ""},  // no separator: all key
           Row{"RING=RING ; comment", "RING", "RING "},
           Row{"Banner=;x;y", "Banner", "x"},          // ";" right after the separator is skipped
           Row{"OK==:OK", "OK", "OK"},
           Row{"   ; a comment", std::nullopt, std::nullopt},
           Row{"", std::nullopt, std::nullopt},
           Row{"=value", "", "value"},
       }) {
    SCOPED_TRACE(line);
    const auto split = hook::SplitConfigLine(line);
    // Presence is compared before content: "=value" must give a split whose key is empty, while a
    // comment must give no split at all. The assertion also guards the dereferences below, as a
    // split where none was expected would find no key in the row.
    ASSERT_EQ(split.has_value(), key.has_value());
    if (!split) continue;
    EXPECT_EQ(split->key, *key);
    EXPECT_EQ(split->value, *value);
  }
}

// Passes whole texts to ParseHookConfig, so line counting, the cutting of long lines and the value
// checks are covered together. A row ends one way: with settings its check accepts, or with an
// error equal to the one it names.
TEST(HookConfigTest, LinesSetFieldsOrStopWithTheFaultyLine) {
  struct Row {
    std::string text;
    // Left null in rows that expect an error. A row with neither a check nor an error would throw
    // std::bad_function_call when the loop reaches it.
    std::function<bool(const HookSettings&)> check;  // for files that read
    std::optional<HookConfigError> error = std::nullopt;
  };
  const std::string pad78(78, 'x');
  const std::vector<Row> rows = {
      {"", [](const HookSettings& s) { return s.Timeout == 300 && s.Port == 0 && s.Baudrate == 0 && !s.Locked; }},
      {"Baudrate:2400\n", [](const HookSettings& s) { return s.Baudrate == 2400; }},
      {"Baudrate=2400\r\n", [](const HookSettings& s) { return s.Baudrate == 2400; }},
      {"Baudrate 2400\nBaudrate = 2400\n", [](const HookSettings& s) { return s.Baudrate == 0; }},
      {"Baudrate=57600\n", [](const HookSettings& s) { return s.Baudrate == 57600; }},
      {"Baudrate=14400\n", nullptr, HookConfigError{1, "Baudrate", "14400"}},
      {"; comment\nBaudrate=9600\nBaudrate=1200\n", [](const HookSettings& s) { return s.Baudrate == 1200; }},
      {"Port=4\n", [](const HookSettings& s) { return s.Port == 4; }},
      {"Port=5\n", nullptr, HookConfigError{1, "Port", "5"}},
      {"Port=x\n", nullptr, HookConfigError{1, "Port", "x"}},
      {"port=9\n", [](const HookSettings& s) { return s.Port == 0; }},  // keys are case-sensitive
      {"Locked=yes\n", [](const HookSettings& s) { return s.Locked; }},
      {"Locked=n\nHandshake=Y\n", [](const HookSettings& s) { return !s.Locked && s.Handshake; }},
      {"\n\nLocked=1\n", nullptr, HookConfigError{3, "Locked", "1"}},
      {"Handshake=\n", nullptr, HookConfigError{1, "Handshake", ""}},
      {"RING=RING ; comment\n", [](const HookSettings& s) { return s.RING == "RING "; }},
      {"NO CARRIER=NO CARRIER\n", [](const HookSettings& s) { return s.NoCarrier == "NO CARRIER"; }},
      {"ModemDelay=2\n", [](const HookSettings& s) { return s.ModemDelayMs == 200; }},
      // The largest the file can hold still fits: no 16-bit wrap of the product.
      {"ModemDelay=65535\n", [](const HookSettings& s) { return s.ModemDelayMs == 6553500u; }},
      {"ModemDelay=0\n", nullptr, HookConfigError{1, "ModemDelay", "0"}},
      {"Timeout=45s\n", [](const HookSettings& s) { return s.Timeout == 45; }},
      {"Timeout=-5\n", nullptr, HookConfigError{1, "Timeout", "-5"}},
      {"ScreenSaver=0\n", nullptr, HookConfigError{1, "ScreenSaver", "0"}},
      {"ModemInit=" + std::string(40, 'A') + "\n",
       [](const HookSettings& s) { return s.ModemInit.size() == 40; }},
      {"ModemInit=" + std::string(41, 'A') + "\n", nullptr, HookConfigError{1, "ModemInit", std::string(41, 'A')}},
      // 79 characters make a line of their own; what follows is the next line.
      {"Banner=" + std::string(72, 'b') + "Port=2\n",
       [](const HookSettings& s) { return s.Banner == std::string(72, 'b') && s.Port == 2; }},
      // Exactly 79 characters and a line end: the line end reads as an empty
      // line and is counted, as the line numbers of the messages show.
      {"; " + std::string(77, '-') + "\nPort=7\n", nullptr, HookConfigError{3, "Port", "7"}},
      {"Port=1\x1aPort=9\n", [](const HookSettings& s) { return s.Port == 1; }},  // Ctrl-Z ends the file
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    const auto parsed = hook::ParseHookConfig(row.text);
    if (row.error) {
      // get_if gives null when the other alternative is held, so a text that was wrongly accepted
      // fails the assertion instead of throwing.
      const auto* error = std::get_if<HookConfigError>(&parsed);
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->line, row.error->line);
      EXPECT_EQ(error->key, row.error->key);
      EXPECT_EQ(error->value, row.error->value);
      // Error rows have no check to call, so they must not reach the code below.
      continue;
    }
    const auto* settings = std::get_if<HookSettings>(&parsed);
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(row.check(*settings));
  }
}

// Covers both ways ReadHookConfig can stop, first without a file and then with a bad second line,
// and the exact text DescribeProblem makes of each.
TEST(HookConfigTest, MessagesAndFileFoundWhateverItsCase) {
  const fs::path dir = fs::temp_directory_path() / "hook_config_case";
  // The directory name is fixed, so whatever a run that stopped early left behind must go first;
  // an old "Hook.Cfg" would spoil the case without a file.
  fs::remove_all(dir);
  fs::create_directories(dir);
  auto read = hook::ReadHookConfig(dir);
  ASSERT_TRUE(std::holds_alternative<hook::HookConfigProblem>(read));
  EXPECT_EQ(hook::DescribeProblem(std::get<hook::HookConfigProblem>(read)), "% Could not open HOOK.CFG\r\n");

  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read. The valid first line makes the expected line number 2.
  std::ofstream(dir / "Hook.Cfg") << "Port=1\nBaudrate=14400\n";
  read = hook::ReadHookConfig(dir);
  ASSERT_TRUE(std::holds_alternative<hook::HookConfigProblem>(read));
  EXPECT_EQ(hook::DescribeProblem(std::get<hook::HookConfigProblem>(read)),
            "% Error in HOOK.CFG line 2\r\n  Field Baudrate, argument: 14400\r\n");
  fs::remove_all(dir);
}

// Takes the default file through the real reader, then does the same with its commented example
// switched on, and last checks that a second write leaves a changed file alone.
TEST(HookConfigWriterTest, DefaultFileServesTheTelnetPortAndIsNeverReplaced) {
  const fs::path dir = fs::temp_directory_path() / "hook_config_writer";
  fs::remove_all(dir);
  fs::create_directories(dir);
  ASSERT_TRUE(hook::WriteDefaultHookConfig(dir));
  auto read = hook::ReadHookConfig(dir);
  ASSERT_TRUE(std::holds_alternative<HookSettings>(read));
  const auto& s = std::get<HookSettings>(read);
  EXPECT_EQ(s.Port, 1);
  EXPECT_EQ(s.Baudrate, 38400);
  // The caret and the M are still two characters here: reading the settings does not turn "^M"
  // into a carriage return.
  EXPECT_EQ(s.ModemInit, "ATZ^M");
  EXPECT_EQ(s.AnswerStr, "ATA^M");
  EXPECT_EQ(s.OK, "OK");
  EXPECT_EQ(s.RING, "RING");
  EXPECT_EQ(s.CONNECT, "CONNECT");
  EXPECT_EQ(s.NoCarrier, "NO CARRIER");
  EXPECT_EQ(s.ERROR, "ERROR");
  EXPECT_EQ(s.Timeout, 300u);
  // The commented serial example reads back too once uncommented.
  std::string uncommented;
  std::istringstream lines(hook::DefaultHookConfigText());
  // Drops the ";" of comment lines that hold a "=", so ";Locked=Y" becomes "Locked=Y". Prose with
  // a "=" loses its ";" too, which does no harm: "; Lines are Key=Value" yields the key "Lines are
  // Key", which is unknown and ignored.
  for (std::string line; std::getline(lines, line);)
    uncommented += (line.starts_with(";") && line.find('=') != std::string::npos ? line.substr(1) : line) + "\n";
  const auto example = hook::ParseHookConfig(uncommented);
  ASSERT_TRUE(std::holds_alternative<HookSettings>(example));
  // The text sets Handshake=N further up, so true here means the later line won.
  EXPECT_TRUE(std::get<HookSettings>(example).Handshake);
  // "ModemDelay=1" is one tenth of a second, 1 * 100 = 100 ms.
  EXPECT_EQ(std::get<HookSettings>(example).ModemDelayMs, 100u);

  // Opening for output truncates, so the file now holds this one line. The default has Port=1, so
  // the 2 read back below shows that the second write, which still reports success, changed
  // nothing.
  std::ofstream(dir / "HOOK.CFG") << "Port=2\n";
  ASSERT_TRUE(hook::WriteDefaultHookConfig(dir));
  read = hook::ReadHookConfig(dir);
  EXPECT_EQ(std::get<HookSettings>(read).Port, 2);
  fs::remove_all(dir);
}

}  // namespace
