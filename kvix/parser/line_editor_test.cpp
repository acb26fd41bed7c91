// Key translation, the key wait and the line editor on scripted keys: the
// caller's bytes come from a queue, the clock is the test's own (each wait
// moves it on by the time asked), and what the board sends is recorded.
#include "kvix/parser/line_editor.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "kvix/parser/clock_checks.h"
#include "kvix/parser/dialogues.h"
#include "kvix/parser/key_codes.h"
#include "kvix/parser/key_translation.h"
#include "kvix/parser/key_wait.h"
#include "kvix/board/program_settings.h"
#include "kvix/terminal/process_output.h"
#include "kvix/terminal/recording_sinks_test_support.h"
#include "platform/console/cp437_literal.h"

namespace kvix::parser {

using namespace platform::cp437_literals;

namespace {

// Drives the key wait, Getln and the dialogues through their process-wide objects, with this fake
// device standing in for the line and the console. The fixture attaches it together with a
// recording line, Type queues keys, and Read or a dialogue consumes them until it returns. Results
// are checked on the returned text, on the bytes sent, or on the exit code of a child process.
// Because those objects outlive each test, SetUp resets them and TearDown detaches the fixture's
// members. The key translation test stands apart and uses its own translator and tables.
class ScriptedKeys : public KeyDevices {
 public:
  // By default the line drops as soon as the queue runs dry, so a script that lacks its closing
  // key ends in the dropped-line path instead of waiting.
  bool LineUp() override { return !keys.empty() || !hangUpWhenEmpty; }
  std::optional<std::uint8_t> ReadLineChar() override {
    if (keys.empty()) return std::nullopt;
    const auto c = static_cast<std::uint8_t>(keys.front());
    keys.pop_front();
    return c;
  }
  bool LineCharWaiting() override { return !keys.empty(); }
  std::optional<std::uint16_t> ReadConsoleKey() override { return std::nullopt; }
  bool ConsoleKeyWaiting() override { return false; }
  bool AbortKeyArrived() override { return false; }
  void SendLineByte(std::uint8_t byte) override { sentRaw.push_back(static_cast<char>(byte)); }
  std::uint32_t Now() override { return now; }
  // A wait shorter than 1000 still moves the clock by 1 (250 gives 1, 3000 gives 3). If it added
  // 0, a silent line would poll forever and never reach a time limit.
  void Wait(std::uint32_t milliseconds) override { now += std::max<std::uint32_t>(1, milliseconds / 1000); }

  std::deque<char> keys;
  std::string sentRaw;
  std::uint32_t now = 1'000'000;
  bool hangUpWhenEmpty = true;
};

class LineEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    terminal::CharTables& t = terminal::ProcessCharTables();
    terminal::BuildInTable(t.inTable, terminal::kCharsetIbm, false);
    terminal::ProcessOutput().AttachLine(&line_);
    terminal::ProcessOutput().SetTerminal(terminal::TerminalSettings{});
    ProcessKeyWait().Attach(&keys_);
    KeyWaitHooks hooks;
    hooks.clockChecks = ClockChecks;
    // Really exits, so that EXPECT_EXIT can read the code from its child process.
    hooks.endProgram = [](int code) { std::exit(code); };
    hooks.idleMinutes = [] { return std::uint8_t{0}; };
    hooks.userLoggedIn = [] { return false; };
    ProcessKeyWait().SetHooks(hooks);
    // Puts the end of the session far ahead of the test clock.
    board::Program().sessionEnd = keys_.now + 100000;
    // Translator and history are shared by the whole process; a pending prefix or kept lines from
    // an earlier test would otherwise leak into this one.
    ProcessKeyTranslator().Reset();
    ProcessHistory() = LineHistory{};
  }
  // keys_ and line_ die with the fixture, so the process objects must let go of their pointers to
  // them first.
  void TearDown() override {
    terminal::ProcessOutput().AttachLine(nullptr);
    ProcessKeyWait().Attach(nullptr);
  }
  // Appends, so keys that one read leaves over are met by the next.
  void Type(std::string_view bytes) { keys_.keys.insert(keys_.keys.end(), bytes.begin(), bytes.end()); }
  std::string Read(std::size_t n, std::string_view options, std::initializer_list<GetlnArg> args = {}) {
    std::string buffer;
    Getln(buffer, n, options, args);
    return buffer;
  }

  ScriptedKeys keys_;
  terminal::testing::RecordingLine line_;
};

TEST(KeyTranslationTest, ControlKeysPrefixesAndEscapeSequences) {
  terminal::CharTables tables;
  terminal::BuildInTable(tables.inTable, terminal::kCharsetIbm, false);
  struct Case {
    const char* bytes;
    bool delIsBackspace;
    int last;  // the code of the last byte; every earlier byte gives 0
  };
  // Literals such as "\x0b" "d" are split because a hex escape takes in every hex digit that
  // follows; "\x0bd" would be one number. "\x0bq" needs no split.
  const Case cases[] = {
      {"\x1b[A", true, kKeyHistoryOlder}, {"\x1b[D", true, kKeyLeft},
      {"\x1b\x1b", true, kKeyExitEsc},    {"\x1bx", true, 'x'},
      {"\x0b" "d", true, kKeyExitEsc},    {"\x0b" "D", true, kKeyExitEsc},
      {"\x0b\x04", true, kKeyExitEsc},    {"\x0bq", true, kKeyNone},
      {"\x11y", true, kKeyDeleteToEnd},   {"\x11L", true, kKeyRestore},
      {"\x0fi", true, kKeyCtrlOI},        {"\x1bOP", true, kKeyChatEnd},
      {"\x08", true, kKeyBackspace},      {"\x7f", true, kKeyBackspace},
      {"\x7f", false, kKeyDelete},        {"\x05", true, kKeyHistoryOlder},
      {"\x01", true, kKeyCtrlA},          {"\x0a", true, kKeyNone},
      {"\x1b[\x0d", true, kKeyNone},  // a sequence cut by a control key eats it
      {"\x1b[Z", true, kKeyNone},     {"\x0d", true, kKeyEnter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    KeyTranslator t;
    const std::string bytes = c.bytes;
    // For "\x1b[A" the first two bytes must each give kKeyNone, and only the A gives
    // kKeyHistoryOlder. A case needs at least one byte, since back() is read below.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i)
      EXPECT_EQ(t.Translate(static_cast<std::uint8_t>(bytes[i]), c.delIsBackspace, tables), kKeyNone);
    EXPECT_EQ(t.Translate(static_cast<std::uint8_t>(bytes.back()), c.delIsBackspace, tables), c.last);
    EXPECT_EQ(t.Translate('a', c.delIsBackspace, tables), 'a');  // nothing is left pending
  }
}

TEST_F(LineEditorTest, EditingKeysAndBadInput) {
  struct Case {
    const char* name;
    std::string typed;
    std::size_t maximum;
    const char* options;
    std::string result;
  };
  // In "overwrite" two \x13 step left from the end of "abc" to the b, which X then replaces. In
  // "delete to end" the same two steps stop before the c, so \x11y removes "cd".
  const Case cases[] = {
      {"backspace", "abc\x08" "d\r", 35, "c", "abd"},
      {"insert in the middle", "ac\x1b[Db\r", 35, "c", "abc"},
      {"overwrite", "abc\x13\x13X\r", 35, "co", "aXc"},
      {"delete to end", "abcd\x13\x13\x11y\r", 35, "c", "ab"},
      {"delete line", "abcd\x19xy\r", 35, "c", "xy"},
      {"trim and lower", "  HeJ DÄ  \r"_cp437, 35, "clr", "hej dä"_cp437},
      {"class", "12a3-4\r", 35, "cv", "1234"},
      {"full field", std::string(10000, 'x') + "\r", 35, "c", std::string(35, 'x')},
      {"controls and foreign bytes", "a\x01\x02\x0e\x10\x1b[Zb\xff\r", 35, "c", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Type(c.typed);
    // Only the v option takes an extra argument, the class of accepted characters: "12a3-4"
    // against 0-9 leaves "1234".
    const std::string args = std::string(c.options).find('v') != std::string::npos ? "0-9" : "";
    if (args.empty()) EXPECT_EQ(Read(c.maximum, c.options), c.result);
    else EXPECT_EQ(Read(c.maximum, c.options, {std::string_view(args)}), c.result);
  }
}

TEST_F(LineEditorTest, PasswordPromptShowsNothingTyped) {
  Type("HeMlig7\r");
  line_.sent.clear();
  EXPECT_EQ(Read(8, "ocelpr", {std::string_view("Lösenord    : "_cp437)}), "hemlig7");
  // Both spellings are looked for because the l option lowers the result, so an echo could show
  // either one.
  EXPECT_EQ(line_.sent.find("HeMlig"), std::string::npos);
  EXPECT_EQ(line_.sent.find("hemlig"), std::string::npos);
  // The search text starts after the ö, so it does not depend on how that letter is sent.
  EXPECT_NE(line_.sent.find("senord    : "), std::string::npos);
}

TEST_F(LineEditorTest, WordWrapCarriesTheLastWordToTheNextLine) {
  // Serves both ways: Getln starts with the text it holds and leaves the wrapped word in it.
  std::string carry;
  // A full line of 25 whose last word has five letters after a space.
  Type(std::string(19, 'a') + " bbbbb" + "c");
  line_.sent.clear();
  // 19 letters, a space and 5 letters fill the 25 places, so the c overflows. The space stays on
  // this line, and "bbbbb" moves on with the c added.
  EXPECT_EQ(Read(25, "cw", {&carry}), std::string(19, 'a') + " ");
  EXPECT_EQ(carry, "bbbbbc");
  std::string erased;
  // One backspace, space, backspace for each of the five letters already shown.
  for (int i = 0; i < 5; ++i) erased += "\b \b";
  EXPECT_NE(line_.sent.find(erased), std::string::npos);
  // The carried text starts the next line.
  Type("d\r");
  EXPECT_EQ(Read(25, "cw", {&carry}), "bbbbbcd");
  // No break within the word length: only the typed letter moves on.
  Type(std::string(25, 'x') + "y");
  // Getting exactly 25 x also shows that the read before used up the old carry.
  EXPECT_EQ(Read(25, "cw", {&carry}), std::string(25, 'x'));
  EXPECT_EQ(carry, "y");
}

TEST_F(LineEditorTest, HistoryStepsAndCompletes) {
  for (const char* line : {"tiden\r", "nasta text\r", "lista moten\r"}) {
    Type(line);
    Read(76, "hc");
  }
  // Newest first the steps pass "lista moten", then "nasta text".
  Type("\x05\x05\r");  // two older
  EXPECT_EQ(Read(76, "hc"), "nasta text");
  // The line read last was kept too: newest first the history is now
  // "nasta text", "lista moten", "nasta text", "tiden".
  Type("\x05\x05\x05\x18\r");  // three older, one newer
  EXPECT_EQ(Read(76, "hc"), "lista moten");
  Type("t\t\r");  // Tab: the newest entry starting with "t"
  EXPECT_EQ(Read(76, "hc"), "tiden");
  Type("secret\r");
  Read(8, "ce");  // never kept: no "h"
  Type("\x05\r");
  // The completed "tiden" was itself kept and is now the newest entry; had "secret" been kept, one
  // step back would show it.
  EXPECT_EQ(Read(76, "hc"), "tiden");
}

TEST_F(LineEditorTest, ThreePlusesSendOneNul) {
  Type("+++++\r");
  EXPECT_EQ(Read(35, "c"), "+++++");
  // Built by count because a "\0\0" literal would compare as an empty string. The pluses
  // themselves stay in the line.
  EXPECT_EQ(keys_.sentRaw, std::string(2, '\0'));
}

TEST_F(LineEditorTest, Dialogues) {
  Type("pa\r");
  EXPECT_EQ(YesNo("Vill du", 1, 1), 1);  // "p" and "a" mean nothing to a no/yes question
  // The x is ignored and the n answers at once, with no Enter.
  Type("xn");
  EXPECT_EQ(YesNo("Vill du", 1, 1), 0);
  Type("p");
  EXPECT_EQ(YesNo("Flagga", 0, 0), 1);
  const char* items[] = {"Ett", "Två"_cp437, "Tre"};
  // 0 and 4 lie outside 1 to 3 and are asked again; 2 is taken and comes back as index 1.
  Type("0\r4\r2\r");
  EXPECT_EQ(ChooseItem(items, 0, "Val "), 1);
  // Enter alone returns the default index.
  Type("\r");
  EXPECT_EQ(ChooseItem(items, 2, "Val "), 2);
  line_.sent.clear();
  // Each \x19 clears the field first, so the typed digits stand alone.
  Type("\x19\r\x19" "11\r\x19" "7\r");  // empty, too high, then good
  EXPECT_EQ(EditInt(5, 1, 10, "Privnivå : "_cp437), 7u);
  EXPECT_NE(line_.sent.find("mellan 1 och 10."), std::string::npos);
  // No keys are queued here, so this must return without reading: a read would find the line down.
  EXPECT_EQ(EditInt(12, 1, 10, "x"), 12u);  // outside the bounds: returned as it is
  Type("\r");
  EXPECT_EQ(AskNumber("Välj 1-%d : "_cp437, 9), -1);
  Type("42\r");
  line_.sent.clear();
  // The 9 only fills the %d of the prompt and sets no limit, so 42 is accepted.
  EXPECT_EQ(AskNumber("Välj 1-%d : "_cp437, 9), 42);
  EXPECT_NE(line_.sent.find("lj 1-9 : "), std::string::npos);
}

TEST_F(LineEditorTest, SilenceEndsTheSessionByTheInactivityClock) {
  // Keeps the line up with no keys, so only the advancing clock can end the read.
  keys_.hangUpWhenEmpty = false;
  EXPECT_EXIT(Read(35, "c"), ::testing::ExitedWithCode(2), "");
}

TEST_F(LineEditorTest, DroppedLineBeforeLoginEndsWithCodeFour) {
  // No Enter follows: after the c the queue is empty and LineUp turns false in the middle of the
  // line, while userLoggedIn answers false.
  Type("abc");
  EXPECT_EXIT(Read(35, "c"), ::testing::ExitedWithCode(4), "");
}

}  // namespace
}  // namespace kvix::parser
