// Code page 437 against its glyphs: the Swedish letters, boxes and pictures,
// every printable byte back from its glyph, and UTF-8 both ways. The expected
// bytes are written as bytes, since they are what is under test.
#include "platform/console/cp437.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Cp437Test, GlyphsOfTheSwedishLettersBoxesAndPictures) {
  struct Case { std::uint8_t byte; char32_t glyph; };
  for (auto [byte, glyph] : {Case{0x84, U'ä'}, {0x86, U'å'}, {0x94, U'ö'}, {0x8E, U'Ä'},
                             {0x8F, U'Å'}, {0x99, U'Ö'}, {0xC9, U'╔'}, {0xCD, U'═'},
                             {0xDA, U'┌'}, {0xB3, U'│'}, {0x01, U'☺'}, {0x00, U' '},
                             {0x7F, U'⌂'}, {0xFF, U'\u00A0'}, {0x41, U'A'}}) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(Cp437ToUnicode(byte), glyph);
  }
}

TEST(Cp437Test, EveryPrintableByteComesBackFromItsGlyph) {
  for (unsigned byte = 0x20; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(byte))), byte);
  }
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'☺'), std::nullopt) << "typed controls arrive as controls";
}

TEST(Cp437Test, Utf8BothWays) {
  std::string out;
  for (char32_t cp : {U'A', U'ä', U'╔', U'\U0001F600'}) AppendUtf8(cp, out);
  EXPECT_EQ(out, "A\xC3\xA4\xE2\x95\x94\xF0\x9F\x98\x80");
  EXPECT_EQ(Cp437FromUtf8("Någon €"), "N\x86gon ?");
}

}  // namespace
}  // namespace platform
