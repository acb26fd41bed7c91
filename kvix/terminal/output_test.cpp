// The output layer on recording line and console sinks: what each side gets
// per terminal type and character set, colours sent only as differences,
// short writes offered again, dropped carrier, aborts and the page pause.
#include "kvix/terminal/output.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kvix/terminal/recording_sinks_test_support.h"
#include "platform/console/cp437_literal.h"

namespace kvix::terminal {

using namespace platform::cp437_literals;

namespace {

using testing::RecordingConsole;
using testing::RecordingLine;
using testing::ScriptedInput;
using testing::Str;

// SendCsi puts these two bytes before its format, so the expected strings below spell out only the
// parameters and the final letter.
const std::string kEsc = "\x1b[";

// Wires an Output to recording sinks and a scripted input, with colour tables in which a few slots
// differ from the rest. Tests act on out, then compare line.sent and the console's records with
// the exact bytes expected.
class OutputTest : public ::testing::Test {
 protected:
  OutputTest() : input(out) {
    out.AttachLine(&line);
    out.AttachConsole(&console);
    out.AttachInput(&input);
    // Slots not set below stay 0 in attr, which ColourValue turns into 07h, and 07h in colour, so
    // both modes agree on plain text for them.
    std::array<std::uint8_t, kColourSlots> attr{};
    std::array<std::uint8_t, kColourSlots> colour{};
    colour.fill(0x07);
    colour[1] = 0x0E;   // yellow
    colour[2] = 0x1F;   // bright white on blue
    colour[3] = 0x0C;   // bright red
    colour[12] = 0x0A;  // bright green
    // The high nibble 8 serves twice in colour mode: bit 7 asks for blink, and the background
    // number 8 is masked to 0, black.
    colour[18] = 0x8F;  // blinking bright white
    attr[1] = 0x02;     // bright
    attr[2] = 0x01;     // reverse
    attr[3] = 0x04;     // blink alone
    // Reverse gives 70h and bright adds 0Fh, so this slot comes out as 7Fh in attribute mode.
    attr[12] = 0x03;    // reverse and bright
    out.SetColourTables(attr, colour);
  }

  // Replaces only the settings. The colours Output believes the terminal shows stay as they were,
  // so a test that needs a known start calls ResetColour afterwards.
  void UseTerminal(TermType type, std::uint8_t flags, std::uint8_t charset = kCharsetIbm) {
    TerminalSettings s;
    s.TermType = static_cast<std::uint8_t>(type);
    s.TermFlags = flags;
    s.Charset = charset;
    out.SetTerminal(s);
  }

  // Hands over the recorded bytes and empties the record, so each check sees only what was sent
  // since the previous call.
  std::string TakeSent() { return std::exchange(line.sent, {}); }

  // The declaration order matters: out keeps a reference to tables, and input is built from out,
  // so each must exist before the one that uses it.
  CharTables tables;
  Output out{tables};
  RecordingLine line;
  RecordingConsole console;
  ScriptedInput input;
};

TEST_F(OutputTest, NewlinesBecomeCrLfOnBothSides) {
  struct Case { std::string text; std::string sent; };
  // The last case passes its length of 8 explicitly, which keeps the NUL and "here" inside the
  // string; OutStr has to do the cutting. In "x\r\ny" the CR passes through and the '\n' adds its
  // own CR LF, hence two CRs.
  for (const auto& [text, sent] : {Case{"abc\n", "abc\r\n"}, {"x\r\ny", "x\r\r\ny"}, {"\n\n", "\r\n\r\n"},
                                   {"a\tb", "a\tb"}, {std::string("cut\0here", 8), "cut"}}) {
    SCOPED_TRACE(sent);
    console.shown.clear();
    out.OutStr(text);
    EXPECT_EQ(TakeSent(), sent);
    EXPECT_EQ(console.shown, sent);
  }
  out.OutLine("ok");
  EXPECT_EQ(TakeSent(), "ok\r\n");
}

TEST_F(OutputTest, LineGetsOutTableWhileConsoleGetsCp437) {
  tables.outTable[0x84] = '{';
  // The 0Bh splits the text into three: the run before it goes as a block, the character alone
  // through OutChar, then "!" as a new block. The console must still get 9Bh, not the control
  // code.
  tables.outTable[0x9B] = 0x0B;  // a set that maps a character onto a control code
  out.OutStr("läsa ¢!"_cp437);
  EXPECT_EQ(TakeSent(), "l{sa \x0B!");
  EXPECT_EQ(console.shown, "läsa ¢!"_cp437);
}

TEST_F(OutputTest, PrintfReturnsCountAndCutsAt511) {
  const std::string huge(600, 'x');
  EXPECT_EQ(out.OutPrintf("%s", huge.c_str()), 511);
  EXPECT_EQ(TakeSent(), std::string(511, 'x'));
  // Six columns for "ab", one for the bar and three for the number make 10.
  EXPECT_EQ(out.OutPrintf("%-6s|%3d", "ab", 7), 10);
  EXPECT_EQ(TakeSent(), "ab    |  7");
  // A text containing "%" is shown as it is through OutStr.
  out.OutStr("100%s%n");
  EXPECT_EQ(TakeSent(), "100%s%n");
}

TEST_F(OutputTest, ScreenOperationsPerTerminalType) {
  struct Row {
    const char* op;
    std::function<void(Output&)> run;
    // Indexed by the numeric TermType, so the order of the five strings must follow the enum, and
    // kTermTypeCount must not exceed five.
    std::array<std::string, 5> sent;  // TTY, ANSI-BBS, VT100, VT200, AVATAR/0
  };
  const std::string bs5(5, '\b');
  // Where a method switches technique by count, rows sit on both sides of the limit: 4 and 5 for
  // the cursor moves, 2 and 4 for AVATAR blanks, 4 and 5 for ANSI-BBS blanks. InsertChar with 6
  // shows CursorLeft taking over with "6D" where 3 still gave backspaces.
  const Row rows[] = {
      {"ClearScreen", [](Output& o) { o.ClearScreen(); },
       {"\f", kEsc + "2J", kEsc + "2J" + kEsc + "H", kEsc + "2J" + kEsc + "H", "\f"}},
      {"GotoXY(70,23)", [](Output& o) { o.GotoXY(70, 23); },
       {"", kEsc + "23;70H", "", "", Str({0x16, 0x08, 23, 70})}},
      {"ClearEol(3)", [](Output& o) { o.ClearEol(3); },
       {"   \b\b\b", kEsc + "K", "", "", Str({0x16, 0x07})}},
      {"ClearEos", [](Output& o) { o.ClearEos(); }, {kEsc + "J", kEsc + "J", kEsc + "J", kEsc + "J", kEsc + "J"}},
      {"CursorLeft(4)", [](Output& o) { o.CursorLeft(4); },
       {"\b\b\b\b", "\b\b\b\b", "\b\b\b\b", "\b\b\b\b", "\b\b\b\b"}},
      {"CursorLeft(5)", [](Output& o) { o.CursorLeft(5); },
       {bs5, kEsc + "5D", kEsc + "5D", kEsc + "5D", kEsc + "5D"}},
      {"CursorRight(4)", [](Output& o) { o.CursorRight("abcdefgh", 4); },
       {"abcd", "abcd", "abcd", "abcd", "abcd"}},
      {"CursorRight(5)", [](Output& o) { o.CursorRight("abcdefgh", 5); },
       {"abcde", kEsc + "5C", kEsc + "5C", kEsc + "5C", kEsc + "5C"}},
      {"AdvanceBlank(2)", [](Output& o) { o.AdvanceBlank(2); }, {"  ", "  ", "  ", "  ", "  "}},
      {"AdvanceBlank(4)", [](Output& o) { o.AdvanceBlank(4); },
       {"    ", "    ", "    ", "    ", Str({0x19, ' ', 4})}},
      {"AdvanceBlank(5)", [](Output& o) { o.AdvanceBlank(5); },
       {"     ", kEsc + "5C", "     ", "     ", Str({0x19, ' ', 5})}},
      {"DeleteChar", [](Output& o) { o.DeleteChar("xyz", 3); },
       {"xyz \b\b\b\b", kEsc + "P", kEsc + "P", kEsc + "P", Str({0x16, 0x0E})}},
      {"InsertChar(3)", [](Output& o) { o.InsertChar('Q', "xyz", 3); },
       {"Qxyz\b\b\b", kEsc + "@Q", "Qxyz\b\b\b", kEsc + "@Q", "Qxyz\b\b\b"}},
      {"InsertChar(6)", [](Output& o) { o.InsertChar('Q', "abcdef", 6); },
       {"Qabcdef\b\b\b\b\b\b", kEsc + "@Q", "Qabcdef" + kEsc + "6D", kEsc + "@Q", "Qabcdef" + kEsc + "6D"}},
      {"HLine(3)", [](Output& o) { o.HLine(3); },
       {"\xC4\xC4\xC4", "\xC4\xC4\xC4", "\xC4\xC4\xC4", "\xC4\xC4\xC4", Str({0x19, 0xC4, 3})}},
      {"Bell", [](Output& o) { o.Bell(); }, {"\a", "\a", "\a", "\a", "\a"}},
  };
  for (const Row& row : rows) {
    for (std::uint8_t type = 0; type < kTermTypeCount; ++type) {
      SCOPED_TRACE(std::string(row.op) + " on " + kTermTypeNames[type]);
      // Flags of 0 switch colours off without affecting these operations, which choose their bytes
      // by terminal type.
      UseTerminal(static_cast<TermType>(type), 0);
      row.run(out);
      EXPECT_EQ(TakeSent(), row.sent[type]);
    }
  }
}

TEST_F(OutputTest, HorizontalRuleIsADashOutsideIbm) {
  UseTerminal(TermType::kAnsiBbs, 0, kCharsetAscii);
  out.HLine(4);
  EXPECT_EQ(TakeSent(), "----");
  UseTerminal(TermType::kAvatar0, 0, kCharsetIsoLatin);
  // The repeat count is a single byte, so 300 is split into 255 and 45.
  out.HLine(300);  // beyond one repeat byte: two repeats
  EXPECT_EQ(TakeSent(), Str({0x19, '-', 255, 0x19, '-', 45}));
}

TEST_F(OutputTest, ConsoleCursorFollowsTheCallersCursor) {
  for (std::uint8_t type = 0; type < kTermTypeCount; ++type) {
    SCOPED_TRACE(kTermTypeNames[type]);
    UseTerminal(static_cast<TermType>(type), 0);
    console.MoveTo(1, 5);
    // Ten characters from column 1 leave the cursor in column 11; six to the left gives 5, and
    // five to the right gives 10.
    out.OutStr("0123456789");
    out.CursorLeft(6);
    EXPECT_EQ(console.column, 5);
    // The text starts with '4' because that is the character at column 5. TTY moves right by
    // writing it again, so it has to match what is already on the screen.
    out.CursorRight("456789", 5);
    EXPECT_EQ(console.column, 10);
    // The console moves even for the types whose caller is sent nothing.
    out.GotoXY(70, 23);
    EXPECT_EQ(console.column, 70);
    EXPECT_EQ(console.row, 23);
    console.MoveTo(3, 1);
    console.shown.clear();
    out.DeleteChar("xyz", 3);
    // Type 0 is TTY, where the console echoes the same blank and backspaces as the line. The
    // others write "xyz " on the console and then set its cursor: 3 + 4 - 4 = 3.
    EXPECT_EQ(console.shown, type == 0 ? "xyz \b\b\b\b" : "xyz ");
    EXPECT_EQ(console.column, 3) << "the cursor stays where the character went";
    TakeSent();
  }
}

TEST_F(OutputTest, ClearScreenRestartsThePageCount) {
  out.State().screenHeight = 24;
  out.State().linesLeft = 3;
  out.ClearScreen();
  // The three lines left over from the old page are dropped and the count restarts at screenHeight
  // - 1.
  EXPECT_EQ(out.State().linesLeft, 23);
  EXPECT_EQ(console.clears, 1);
}

TEST_F(OutputTest, SetColourSendsOnlyTheDifferences) {
  UseTerminal(TermType::kAnsiBbs, kTermColours);
  // A new Output already has slot 0 as its current one, so a plain SetColour(0) would return at
  // once. The reset assumes foreground 7 on background 0, which is exactly 07h, so no parameter
  // follows.
  out.ResetColour(0);  // slot 0 = 07h from an unknown state: a bare reset
  EXPECT_EQ(TakeSent(), kEsc + "m");
  out.SetColour(0);
  EXPECT_EQ(TakeSent(), "") << "the current slot sends nothing";

  struct Step { int slot; std::string sent; };
  // The order of the steps matters, as each expected string is the difference from the step
  // before. Colour numbers are reordered for ANSI: in 0Eh the low three bits are 6, which maps to
  // 3 and gives "33", while bit 3 becomes the bold "1".
  for (const auto& [slot, sent] : {
           Step{1, kEsc + "1;33m"},      // 0Eh: bold yellow
           {0, kEsc + "m"},              // 07h: bold must go, so a reset
           {2, kEsc + "1;37;44m"},       // 1Fh: bold, white, blue background
           {12, kEsc + "32;40m"},        // 0Ah: bold stays, green on black
           {18, kEsc + "5;37;40m"},      // 8Fh: blink added; background 8 is black again
           {0, kEsc + "m"}}) {
    SCOPED_TRACE(slot);
    out.SetColour(slot);
    EXPECT_EQ(TakeSent(), sent);
    EXPECT_EQ(out.CurrentColour(), slot);
  }
  // The console always gets the slot's value for a colour display.
  EXPECT_EQ(console.attributes.back(), 0x07);
}

TEST_F(OutputTest, AttributeModeAndTheTypesWithoutSequences) {
  struct Case { TermType type; std::uint8_t flags; int slot; std::string sent; };
  // The leading ";" comes from the unknown state after ResetColour: an empty first parameter means
  // reset, and the attributes follow it. AVATAR/0 gets the whole value as one byte instead and
  // needs no difference.
  for (const auto& [type, flags, slot, sent] : {
           Case{TermType::kAnsiBbs, kTermAttributes, 2, kEsc + ";7m"},     // reverse
           {TermType::kVt100, kTermAttributes, 1, kEsc + ";1m"},           // bright
           {TermType::kVt200, kTermAttributes, 3, kEsc + ";5m"},           // blink alone: 87h, no reverse
           {TermType::kAnsiBbs, kTermAttributes, 12, kEsc + ";7;1m"},      // reverse and bright: 7Fh
           {TermType::kTty, kTermColours | kTermAttributes, 1, ""},        // TTY: never a sequence
           {TermType::kAnsiBbs, 0, 1, ""},                                 // neither flag
           {TermType::kAvatar0, 0, 1, ""},
           {TermType::kAvatar0, kTermColours, 2, Str({0x16, 0x01, 0x1F})},
           {TermType::kAvatar0, kTermAttributes, 12, Str({0x16, 0x01, 0x7F})}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(type)) + "/" + std::to_string(slot));
    UseTerminal(type, flags);
    // ResetColour rather than SetColour, so that no case depends on what the previous one left
    // switched on.
    out.ResetColour(slot);
    EXPECT_EQ(TakeSent(), sent);
  }
}

TEST_F(OutputTest, ColourValueInAttributeMode) {
  struct Case { int slot; std::uint8_t value; };
  // With colourMode false the value is computed from the attribute bits: none gives 07h, bright
  // 0Fh, reverse 70h, blink alone 87h, and reverse with bright 70h + 0Fh = 7Fh.
  for (auto [slot, value] : {Case{0, 0x07}, {1, 0x0F}, {2, 0x70}, {3, 0x87}, {12, 0x7F}}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(out.ColourValue(slot, false), value);
  }
  // In colour mode the table byte comes back untouched.
  EXPECT_EQ(out.ColourValue(18, true), 0x8F);
}

TEST_F(OutputTest, HighlightMarkupSwitchesSlots) {
  UseTerminal(TermType::kAnsiBbs, kTermColours);
  out.ResetColour(0);
  TakeSent();
  // ResetColour has already set an attribute on the console; clearing it leaves only the four
  // switches made by the markup.
  console.attributes.clear();
  // Starts in the high slot, switches at each "~", ends in the normal slot.
  EXPECT_EQ(out.OutHiPrintf(2, 12, "~%s~ = ~%d~ ok\n", "val", 5), 15);
  EXPECT_EQ(out.CurrentColour(), 2);
  // Slot 12 is 0Ah and slot 2 is 1Fh, so the list shows high, normal, high, normal: one entry for
  // each "~".
  EXPECT_EQ(console.attributes, (std::vector<std::uint8_t>{0x0A, 0x1F, 0x0A, 0x1F}));
  // Both slots are bold, so "1" is sent once and no switch needs a reset; only the foreground and
  // background numbers change.
  EXPECT_EQ(TakeSent(), kEsc + "1;32m" + "val" + kEsc + "37;44m" + " = " + kEsc + "32;40m" + "5" + kEsc +
                            "37;44m" + " ok\r\n");

  // Without a leading "~" it starts in the normal slot; a run longer than
  // one block still goes out whole.
  out.SetColour(0);
  TakeSent();
  const std::string longRun(300, 'r');
  out.OutHiStr(kSlotPrompt, kSlotValue, longRun + "~v");
  // The 300 characters leave in blocks of 133, 133 and 34, with no colour sequence between them.
  // The "~" near the end is never closed, so the high slot stays current.
  EXPECT_EQ(TakeSent(), kEsc + "1;37;44m" + longRun + kEsc + "32;40m" + "v");
  EXPECT_EQ(out.CurrentColour(), kSlotValue);
}

TEST_F(OutputTest, ErrorPrintfRestoresTheSlot) {
  UseTerminal(TermType::kAnsiBbs, kTermColours);
  out.ResetColour(1);
  TakeSent();
  // The '\n' counts as one character in the result although the line gets two bytes for it.
  EXPECT_EQ(out.OutErrPrintf("Fel %d\n", 3), 6);
  EXPECT_EQ(out.CurrentColour(), 1);
  // Slots 1 and 3 are both bold on black, so going to the error colour and back changes the
  // foreground alone: 0Ch gives 31, 0Eh gives 33.
  EXPECT_EQ(TakeSent(), kEsc + "31m" + "Fel 3\r\n" + kEsc + "33m");
}

TEST_F(OutputTest, RepeatUpTo132IsOneBlockBeyondItCharacterByCharacter) {
  struct Case { int count; int writes; };
  // The number of writes tells the two paths apart, since the bytes sent are the same: 132 is one
  // block, 133 is one write for each character.
  for (auto [count, writes] : {Case{132, 1}, {133, 133}, {200, 200}, {0, 0}}) {
    SCOPED_TRACE(count);
    line.writes = 0;
    console.shown.clear();
    out.OutRepeat(count, '=');
    EXPECT_EQ(line.writes, writes);
    EXPECT_EQ(TakeSent(), std::string(static_cast<std::size_t>(count), '='));
    EXPECT_EQ(console.shown, std::string(static_cast<std::size_t>(count), '='));
  }
}

TEST_F(OutputTest, ShortWritesAreOfferedAgainUntilAllIsTaken) {
  // Fifteen characters at three a time need five writes, and each must start where the last one
  // stopped, or bytes would be lost or doubled.
  line.acceptPerWrite = 3;
  out.OutStr("a block of text\n");
  EXPECT_EQ(TakeSent(), "a block of text\r\n");
}

TEST_F(OutputTest, DroppedCarrierSilencesEverythingAndNeverBlocks) {
  line.carrier = false;  // the driver takes nothing any more
  out.OutStr("lost");
  EXPECT_TRUE(out.State().carrierLost);
  EXPECT_TRUE(out.State().outputAborted);
  // One write that takes nothing is enough: WriteBlock then asks for the carrier, finds it gone
  // and sets both flags instead of trying again.
  EXPECT_EQ(line.writes, 1);

  console.shown.clear();
  const int clearsBefore = console.clears;
  UseTerminal(TermType::kAnsiBbs, kTermColours);
  out.OutPrintf("%s\n", "more");
  out.OutChar('x');
  out.OutRepeat(10, '-');
  out.ClearScreen();
  out.GotoXY(1, 1);
  out.Bell();
  out.ResetColour(2);
  EXPECT_EQ(line.writes, 1);
  EXPECT_EQ(console.shown, "");
  EXPECT_EQ(console.clears, clearsBefore);
  // The flag alone decides here; once carrierLost is set the line is not asked again.
  EXPECT_FALSE(out.CheckCarrier());
}

TEST_F(OutputTest, AbortKeyAtANewlinePurgesAndFlags) {
  out.State().abortKeysOn = true;
  out.State().breakOnAbort = true;
  // Each newline polls for an abort key while abortKeysOn is set. The single purge expected below
  // means that only the first poll finds one.
  line.pendingAbort = 1;
  console.shown.clear();
  out.OutStr("one\ntwo\n");
  EXPECT_TRUE(out.State().outputAborted);
  EXPECT_EQ(line.purges, 1);
  EXPECT_EQ(line.breaks, 1);
  // The notice goes straight to the console, with the driver's reply and the line's port in
  // hexadecimal.
  EXPECT_NE(console.shown.find("\r\nAX = 1  DX = 0\r\n"), std::string::npos);
  EXPECT_EQ(TakeSent(), "one\r\ntwo\r\n") << "output itself goes on; the listings stop";
}

class PagePauseTest : public OutputTest {
 protected:
  void SetUp() override {
    UseTerminal(TermType::kAnsiBbs, kTermColours);
    // Starts from slot 0 with a known state, so the prompt's colour change and the way back always
    // produce the sequences in kPrompt.
    out.ResetColour(0);
    out.State().screenHeight = 24;
    out.State().linesLeft = 24;  // as the prompt's key-wait left it
    out.State().abortKeysOn = true;
    TakeSent();
  }
  void Newlines(int n) {
    for (int i = 0; i < n; ++i) out.OutChar('\n');
  }
  // The change to slot 2 (1Fh) needs bold, white and blue. The return to 07h has to drop bold,
  // which only a reset can do, hence the bare "m".
  const std::string kPrompt = kEsc + "1;37;44m" + "\r<RETURN>" + kEsc + "m";
  // Eight blanks cover the eight characters of "<RETURN>"; the CRs before and after keep the
  // cursor at the start of the line.
  const std::string kErase = "\r        \r";
};

TEST_F(PagePauseTest, TwentyFourthNewlinePausesAndAKeyDecides) {
  struct Case { int key; bool aborted; };
  // The capitals check that keys are lowered through LowerTable before they are classified: 'J'
  // goes on like 'j', 'N' stops like 'n'.
  for (auto [key, aborted] : {Case{'y', false}, {'J', false}, {13, false}, {'q', true}, {' ', true}, {'N', true}}) {
    SCOPED_TRACE(key);
    out.State().linesLeft = 24;  // a new prompt: page counter and abort flag renewed
    out.State().outputAborted = false;
    input.keys = {'x', key};  // an unrelated key first is ignored
    Newlines(23);
    std::string lines;
    for (int i = 0; i < 23; ++i) lines += "\r\n";
    EXPECT_EQ(TakeSent(), lines);
    EXPECT_EQ(input.waits, 0);
    // The 24th newline brings linesLeft to 0. Its own CR LF goes out first, and the prompt
    // follows.
    Newlines(1);
    EXPECT_EQ(TakeSent(), "\r\n" + kPrompt + kErase);
    EXPECT_EQ(out.State().outputAborted, aborted);
    // The key-wait reloads the counter to 24, and PagePause then takes one off.
    EXPECT_EQ(out.State().linesLeft, 23) << "the prompt's line counts for the next page";
    input.waits = 0;
  }
}

TEST_F(PagePauseTest, TypedAheadKeyEndsThePauseWithoutPrompt) {
  input.keys = {'z', 'y'};
  // Both keys are waiting before the pause begins: 'z' is read and ignored, and 'y' ends the pause
  // before any prompt is drawn.
  input.typedAhead = 2;
  Newlines(24);
  EXPECT_EQ(TakeSent().find("<RETURN>"), std::string::npos);
  EXPECT_FALSE(out.State().outputAborted);
  // One more than after a prompted pause, because no line was used for a prompt.
  EXPECT_EQ(out.State().linesLeft, 24);
}

TEST_F(PagePauseTest, StopKeyWithoutAbortKeysOnlyEndsThePause) {
  out.State().abortKeysOn = false;
  input.keys = {'q'};
  Newlines(24);
  // EndPauseOn still accepts 'q' as the end of the pause, but it raises outputAborted only while
  // abort keys are on.
  EXPECT_FALSE(out.State().outputAborted);
}

TEST_F(PagePauseTest, NoPagingNeverPausesEvenAfterTheCounterWouldWrap) {
  out.State().screenHeight = 0;
  out.State().linesLeft = 0;  // what the key-wait sets with paging off
  line.acceptPerWrite = 2;
  Newlines(70000);            // more than a 16-bit counter holds
  EXPECT_EQ(input.waits, 0);
  EXPECT_EQ(TakeSent().find("<RETURN>"), std::string::npos);

  out.ClearScreen();  // height 0 - 1: still no pause ahead
  TakeSent();
  // The counter now stands at -1. CountLine leaves anything not positive alone, so it cannot run
  // down to the 16-bit limit and come back as a large positive count.
  Newlines(70000);
  EXPECT_EQ(input.waits, 0);
}

}  // namespace
}  // namespace kvix::terminal
