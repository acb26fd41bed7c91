// The key decoder: terminal sequences and UTF-8 letters become the PC's key
// codes, a lone ESC stands alone once its timeout has passed, and console
// keys are handed on as the caller's codes.
#include "platform/console/key_decoder.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/console/bios_keys.h"

namespace platform {
namespace {

// Takes the codes out in the order they were decoded. The loop ends on the empty optional and not
// on a zero code, and the queue is left empty, so a decoder that is fed again starts without old
// keys.
std::vector<std::uint16_t> Drain(KeyDecoder& decoder) {
  std::vector<std::uint16_t> codes;
  while (auto code = decoder.Next()) codes.push_back(*code);
  return codes;
}

// Expire() settles what Feed() had to leave waiting, such as a lone ESC or ESC with one more key.
// After a complete sequence nothing is pending and the call changes nothing.
std::vector<std::uint16_t> DecodeWhole(std::string_view bytes) {
  KeyDecoder decoder;
  decoder.Feed(bytes);
  decoder.Expire();
  return Drain(decoder);
}

// Sequences often arrive split at any byte; the result must not depend on it.
std::vector<std::uint16_t> DecodeByteByByte(std::string_view bytes) {
  KeyDecoder decoder;
  // No Expire() between the bytes: it would end each sequence at its first cut. For F1 (ESC O P)
  // the decoder waits after ESC and again after O, and gives 0x13B when P arrives.
  for (char c : bytes) decoder.Feed(std::string_view(&c, 1));
  decoder.Expire();
  return Drain(decoder);
}

// One row of the table. The views refer to string literals, which live as long as the program; a
// text containing NUL needs its length given, since a view made from a plain pointer stops at the
// first NUL.
struct Case {
  const char* what;
  std::string_view bytes;
  std::vector<std::uint16_t> codes;
};

TEST(KeyDecoderTest, TerminalSequencesBecomePcKeyCodes) {
  // Extended keys are 0x100 plus the scan code. Ctrl-F5 as "15;5~" is key 15 - 10 = 5 with
  // modifier bits 5 - 1 = 4 (Ctrl), so 5Eh + 4 = 62h gives 0x162. Literals are split where a hex
  // digit follows an escape: "\x1bd" would be read as one number, 1BDh, too large for a char.
  const std::vector<Case> cases = {
      {"plain letters and Enter", "ab\r", {'a', 'b', 0x0D}},
      {"Ctrl-C stays a character", "\x03", {0x03}},
      {"DEL is Backspace", "\x7F", {0x08}},
      {"NUL is Ctrl-2", std::string_view("\0", 1), {0x103}},
      {"F1 xterm", "\x1bOP", {0x13B}},
      {"F1 VT220", "\x1b[11~", {0x13B}},
      {"F1 Linux console", "\x1b[[A", {0x13B}},
      {"F5 Linux console", "\x1b[[E", {0x13F}},
      {"F4 SS3", "\x1bOS", {0x13E}},
      {"F5", "\x1b[15~", {0x13F}},
      {"F6 after the gap at 16", "\x1b[17~", {0x140}},
      {"F10", "\x1b[21~", {0x144}},
      {"F11 F12", "\x1b[23~\x1b[24~", {0x185, 0x186}},
      {"Shift-F1", "\x1b[1;2P", {0x154}},
      {"Ctrl-F5", "\x1b[15;5~", {0x162}},
      {"Alt-F10", "\x1b[21;3~", {0x171}},
      {"Shift-F12", "\x1b[24;2~", {0x188}},
      {"Alt-X", "\x1bx", {0x12D}},
      {"Alt-Shift-X is Alt-X", "\x1bX", {0x12D}},
      {"Alt-U Alt-S Alt-D", "\x1bu\x1bs\x1b" "d", {0x116, 0x11F, 0x120}},
      {"Alt-H Alt-J Alt-K Alt-C", "\x1bh\x1bj\x1bk\x1b" "c", {0x123, 0x124, 0x125, 0x12E}},
      {"Alt-1 Alt-0", "\x1b" "1\x1b" "0", {0x178, 0x181}},
      {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {0x148, 0x150, 0x14D, 0x14B}},
      {"arrows SS3", "\x1bOA\x1bOD", {0x148, 0x14B}},
      {"Home End CSI", "\x1b[H\x1b[F", {0x147, 0x14F}},
      {"Home End VT220", "\x1b[1~\x1b[4~", {0x147, 0x14F}},
      {"Home End rxvt", "\x1b[7~\x1b[8~", {0x147, 0x14F}},
      {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0x152, 0x153, 0x149, 0x151}},
      {"Ctrl-Left Ctrl-Right", "\x1b[1;5D\x1b[1;5C", {0x173, 0x174}},
      {"Alt-Up", "\x1b[1;3A", {0x198}},
      {"Shift-Up is Up", "\x1b[1;2A", {0x148}},
      {"Shift-Tab", "\x1b[Z", {0x10F}},
      {"keypad Enter", "\x1bOM", {0x0D}},
      {"Swedish letters", "\xC3\xA5\xC3\xA4\xC3\xB6\xC3\x85", {0x86, 0x84, 0x94, 0x8F}},
      {"a character CP437 lacks is dropped", "\xE2\x82\xAC" "a", {'a'}},
      {"unknown CSI is swallowed whole", "\x1b[99;7~x\x1b[?1;2cy", {'x', 'y'}},
      {"lone ESC", "\x1b", {0x1B}},
      {"ESC ESC", "\x1b\x1b", {0x1B, 0x1B}},
      {"ESC then a letter that has no Alt code", "\x1b\x01", {0x1B, 0x01}},
      {"ESC O alone is Alt-O", "\x1bO", {0x118}},
      {"ESC [ alone is Alt-[", "\x1b[", {0x11A}},
      {"ESC before a UTF-8 letter", "\x1b\xC3\xA4", {0x1B, 0x84}},
      {"a broken-off sequence gives nothing", "\x1b[1;", {}},
      {"half a UTF-8 letter gives nothing", "\xC3", {}},
      {"a stray continuation byte is dropped", "\xA4z", {'z'}},
  };
  for (const Case& c : cases) {
    // A failed EXPECT lets the loop go on, so the label is what tells which row the printed codes
    // belong to.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DecodeWhole(c.bytes), c.codes);
    EXPECT_EQ(DecodeByteByByte(c.bytes), c.codes);
  }
}

TEST(KeyDecoderTest, EscapeWaitsForTheTimeoutAndThenStandsAlone) {
  KeyDecoder decoder;
  // One byte is too few for DecodeEscape() to choose between a lone ESC, Alt and a sequence, so it
  // stays pending and no key comes out.
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.Pending());
  EXPECT_FALSE(decoder.HasKey()) << "ESC could be the start of F1";
  // The ESC from the earlier Feed() is still at the front of the buffer, so these two bytes
  // complete F1. Had it been given out already, O and P would come out as letters.
  decoder.Feed("OP");
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(Drain(decoder), std::vector<std::uint16_t>{0x13B});

  // A waiting ESC must not hold back the key before it: 'a' is ready at once, while ESC comes out
  // at Expire().
  decoder.Feed("a\x1b");
  EXPECT_EQ(decoder.Next(), 'a');
  EXPECT_FALSE(decoder.HasKey());
  decoder.Expire();
  EXPECT_EQ(Drain(decoder), std::vector<std::uint16_t>{0x1B});
  EXPECT_FALSE(decoder.Pending());
}

TEST(BiosKeysTest, ConsoleKeysHandedOnAsTheCallersCodes) {
  // An empty caller code marks a console key that has no counterpart for the caller, here F5
  // (0x13F), Alt-X (0x12D) and the plain letter 'a'.
  struct Pair { std::uint16_t console; std::optional<std::uint16_t> caller; };
  for (auto [console, caller] :
       {Pair{0x13B, 0x116}, {0x13E, 0x119}, {0x147, 0x107}, {0x148, 0x10D}, {0x149, 0x115},
        {0x14B, 0x109}, {0x14D, 0x10A}, {0x14F, 0x108}, {0x150, 0x10F}, {0x151, 0x114},
        {0x152, 0x10E}, {0x153, 0x101}, {0x13F, std::nullopt}, {0x12D, std::nullopt},
        {'a', std::nullopt}}) {
    // The trace prints the code in decimal: a failure for F1, 0x13B, is labelled 315.
    SCOPED_TRACE(console);
    EXPECT_EQ(keys::CallerCodeOfConsoleKey(console), caller);
  }
}

}  // namespace
}  // namespace platform
