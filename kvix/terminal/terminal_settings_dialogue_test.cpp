// The terminal settings dialogue with scripted answers: the menu in its
// colours, which questions each terminal type asks, screen heights, and the
// character set samples as each set sends them.
#include "kvix/terminal/terminal_settings_dialogue.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/charset_tables.h"
#include "kvix/terminal/recording_sinks_test_support.h"
#include "platform/console/cp437_literal.h"

namespace kvix::terminal {

using namespace platform::cp437_literals;

namespace {

namespace fs = std::filesystem;
using testing::RecordingConsole;
using testing::RecordingLine;
using testing::ScriptedInput;

// Runs the whole dialogue against a real Output whose line and console are recorders, with every
// answer queued beforehand. SetUp puts the user's record and the session in the same known state:
// ANSI-BBS with colours, 24 lines, the IBM set and 10 idle minutes. A test queues menu numbers and
// answers in one list, calls Run, and then compares the record, the session state, the questions
// asked and the recorded bytes. Run returns once the list is empty, since the menu prompt then
// yields -1.
class TerminalSettingsDialogueTest : public ::testing::Test {
 protected:
  TerminalSettingsDialogueTest() : input(out) {}

  void SetUp() override {
    // The directory carries the test's name, so tests running side by side do not share a table
    // file. Leftovers of an earlier run are removed before it is created.
    dir_ = fs::temp_directory_path() /
           ("settings_dialogue_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    tables.outTabPath = dir_ / "outtab.dat";
    // A fatal assertion, because the rest of the set-up is of no use without the table file.
    ASSERT_TRUE(common::WriteDefaultOutTabFile(tables.outTabPath));
    out.AttachLine(&line);
    out.AttachConsole(&console);
    settings.TermType = static_cast<std::uint8_t>(TermType::kAnsiBbs);
    settings.TermFlags = kTermColours;
    settings.ScreenLines = 24;
    settings.Charset = kCharsetIbm;
    settings.IdleMinutes = 10;
    out.SetTerminal(settings);
    // The session heights are set alongside ScreenLines so that a later difference can only come
    // from the dialogue.
    out.State().screenHeight = out.State().savedScreenHeight = 24;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // May be called repeatedly within a test. Settings, userDirty and the recorded output carry over
  // from one call to the next unless the test resets them.
  void Run(bool isSessionUser) {
    EditTerminalSettings(out, input, {"Kalle Anka", settings, userDirty, isSessionUser});
  }

  fs::path dir_;
  // Members are constructed in the order declared: out takes a reference to tables and input one
  // to out, so tables, out and input must keep this order.
  CharTables tables;
  Output out{tables};
  RecordingLine line;
  RecordingConsole console;
  ScriptedInput input;
  TerminalSettings settings;
  std::uint8_t userDirty = 0;
};

TEST_F(TerminalSettingsDialogueTest, MenuShowsTheSettingsInPromptAndValueColours) {
  Run(true);  // no choice: the dialogue ends at once
  EXPECT_EQ(userDirty, 0);
  const std::string& shown = console.shown;
  // Each part is searched for in the console text with the tildes gone and every \n turned into
  // \r\n. They are looked up separately, so their order on the screen is not checked.
  for (const char* part : {"Terminalinställningar för Kalle Anka\r\n\r\n"_cp437,
                           " 1) Terminaltyp            : ANSI-BBS\r\n",
                           "    Färger                 : Ja\r\n"_cp437,
                           "    Attribut               : Nej\r\n",
                           " 2) DEL = BS               : Ja\r\n",
                           " 3) Teckenset              : IBM\r\n",
                           " 4) Skärmhöjd              : 24 rader\r\n"_cp437,
                           " 5) Inaktivitetsutloggning : 10 minuter\r\n"}) {
    EXPECT_NE(shown.find(part), std::string::npos) << part;
  }
  EXPECT_EQ(input.questions, (std::vector<std::string>{"Välj 1-5 : "_cp437}));
  // The menu's last lines are printed in the prompt and value colours, so this holds because the
  // dialogue selects the normal slot before it asks.
  EXPECT_EQ(out.CurrentColour(), kSlotNormal);
}

TEST_F(TerminalSettingsDialogueTest, TerminalTypeDecidesWhichQuestionsComeAndTheFlags) {
  struct Case {
    TermType chosen;
    std::vector<int> yesNo;
    std::uint8_t flags;
    std::vector<std::string> asked;
  };
  const std::string colours = "Färger   "_cp437;
  // For each type the row gives the yes/no answers, the flags expected and the questions expected.
  // The Avatar row answers no to colours and yes to attributes, so both questions appear and only
  // the attribute flag remains.
  for (const auto& [chosen, yesNo, flags, asked] : std::vector<Case>{
           {TermType::kTty, {}, 0, {}},
           {TermType::kAnsiBbs, {1}, kTermColours, {colours}},
           {TermType::kAvatar0, {0, 1}, kTermAttributes, {colours, "Attribut "}},
           {TermType::kVt100, {1}, kTermAttributes, {"Attribut "}},
           {TermType::kVt200, {0}, 0, {"Attribut "}}}) {
    SCOPED_TRACE(kTermTypeNames[static_cast<int>(chosen)]);
    // All three flags start set, so a cleared colour or attribute flag proves the dialogue cleared
    // it, and the DEL flag must come through untouched.
    settings.TermFlags = kTermColours | kTermAttributes | kTermDelNotBackspace;
    // The input keeps adding to this list, so questions from the previous row would otherwise
    // spoil the comparison.
    input.questions.clear();
    // The leading 1 picks the terminal type from the menu and the second number is the type
    // itself. For the VT100 row the full script is 1, the type, 1, after which the next menu
    // prompt ends the run.
    input.answers = {1, static_cast<int>(chosen)};
    for (int a : yesNo) input.answers.push_back(a);
    Run(true);
    EXPECT_EQ(settings.TermType, static_cast<std::uint8_t>(chosen));
    EXPECT_EQ(settings.TermFlags, flags | kTermDelNotBackspace);
    std::vector<std::string> expected{"Välj 1-5 : "_cp437, "Terminaltyp "};
    expected.insert(expected.end(), asked.begin(), asked.end());
    // The menu prompt comes a second time because the dialogue loops after the choice.
    expected.push_back("Välj 1-5 : "_cp437);
    EXPECT_EQ(input.questions, expected);
    EXPECT_EQ(out.Terminal().TermType, settings.TermType) << "the session follows at once";
    EXPECT_EQ(userDirty & 1, 1);
  }
}

TEST_F(TerminalSettingsDialogueTest, ScreenHeightBelowTenIsIgnoredAndZeroTurnsPagingOff) {
  struct Case { int typed; std::uint8_t stored; std::int16_t sessionHeight; };
  // 9 and 10 sit on either side of the limit: the first leaves 24 in place, the second is stored.
  // 0 is below 10 too but is accepted.
  for (auto [typed, stored, sessionHeight] : {Case{5, 24, 24}, {9, 24, 24}, {0, 0, 0}, {40, 40, 40}, {10, 10, 10}}) {
    SCOPED_TRACE(typed);
    // Back to 24 before each row, so an ignored height shows up as 24 and not as the result of the
    // row before.
    settings.ScreenLines = 24;
    out.State().screenHeight = out.State().savedScreenHeight = 24;
    input.answers = {4, typed};
    Run(true);
    EXPECT_EQ(settings.ScreenLines, stored);
    EXPECT_EQ(out.State().screenHeight, sessionHeight);
    EXPECT_EQ(out.State().savedScreenHeight, sessionHeight);
  }
}

TEST_F(TerminalSettingsDialogueTest, AnotherUsersHeightAndSetLeaveTheSessionAlone) {
  // Two choices in one run: 4 with a height of 50, then 3 with the ASCII set.
  input.answers = {4, 50, 3, kCharsetAscii};
  Run(false);
  EXPECT_EQ(settings.ScreenLines, 50);
  EXPECT_EQ(settings.Charset, kCharsetAscii);
  EXPECT_EQ(out.State().screenHeight, 24);
  // The samples switch the session's tables through all the sets even for another user, so this
  // also checks that the IBM set was put back.
  EXPECT_EQ(tables.currentCharset, kCharsetIbm);
  // The record now says 50 lines, and the session still reports 24 because its terminal settings
  // are not renewed for another user.
  EXPECT_EQ(out.Terminal().ScreenLines, 24);
}

TEST_F(TerminalSettingsDialogueTest, CharsetSamplesShowTheLettersAsEachSetSendsThem) {
  input.answers = {3, kCharsetIsoLatin};
  Run(true);
  // The line is examined here, not the console, since these are the bytes after translation for
  // the caller.
  const std::string& sent = line.sent;
  for (const char* sample : {"Välj ett av nedanstående teckenset:\r\n\r\n"_cp437,
                             "1. ASCII     - ][\\}{|\r\n",
                             "2. IBM       - ÅÄÖåäö\r\n"_cp437,
                             "3. ISO Latin - \xC5\xC4\xD6\xE5\xE4\xF6\r\n",
                             "4. UTF-8     - ÅÄÖåäö\r\n\r\n"}) {  // plain literal: the source's own UTF-8 bytes
    EXPECT_NE(sent.find(sample), std::string::npos) << sample;
  }
  EXPECT_EQ(settings.Charset, kCharsetIsoLatin);
  EXPECT_EQ(tables.currentCharset, kCharsetIsoLatin);
  // The menu shown after the choice already uses the new set.
  EXPECT_NE(sent.find("Terminalinst\xE4llningar f\xF6r"), std::string::npos);
}

TEST_F(TerminalSettingsDialogueTest, DelToggleIdleTimeAndOffMenuNumbers) {
  // 2 flips the DEL flag, 9 and 0 are not on the menu and only bring it back, and 5 asks for the
  // time-out, which 45 answers. The empty queue then ends the dialogue at the fifth menu prompt.
  input.answers = {2, 9, 0, 5, 45};
  Run(true);
  // The flag started clear and was toggled once, so it is now set beside the colour flag from
  // SetUp.
  EXPECT_EQ(settings.TermFlags, kTermColours | kTermDelNotBackspace);
  EXPECT_EQ(settings.IdleMinutes, 45);
  EXPECT_EQ(input.questions.back(), "Välj 1-5 : "_cp437);
  EXPECT_EQ(input.questions.size(), 6u);  // five menu prompts and one time-out prompt
}

}  // namespace
}  // namespace kvix::terminal
