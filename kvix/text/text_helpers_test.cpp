// The small text routines of the input and command code: case-insensitive
// comparison through the case tables, trimming, numbers and classes.
#include <gtest/gtest.h>

#include <string>

#include "kvix/text/char_class.h"
#include "kvix/text/number_reading.h"
#include "kvix/text/text_case.h"
#include "kvix/text/text_trim.h"
#include "platform/console/cp437_literal.h"

namespace kvix::text {

using namespace platform::cp437_literals;

namespace {

// Checks the small text routines with tables of cases: comparison and lower-casing, trimming,
// number reading and character classes. Sign reduces a comparison result to -1, 0 or 1, because
// the tables state the order and not the size of the difference.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(TextCaseTest, ComparesLowerTableFormsIncludingSwedishLetters) {
  // The tables are shared by the whole process, so the defaults are put in force first; the
  // expected order depends on them.
  InstallCaseTables(common::DefaultCaseTables());
  struct Case {
    const char* a;
    const char* b;
    std::size_t n;  // 0 = StrICmp
    int sign;
  };
  const Case cases[] = {
      {"Kalle", "kALLE", 0, 0},
      {"Ändra"_cp437, "äNDRA"_cp437, 0, 0},  // Ä and ä
      {"abc", "abd", 0, -1},
      {"abc", "ab", 0, 1},
      {"ab", "abc", 0, -1},
      {"", "", 0, 0},
      {"z", "ä"_cp437, 0, -1},   // sorts by code: z (7Ah) before ä (84h)
      {"abcX", "ABCy", 3, 0},
      {"abcX", "ABCy", 4, -1},
      {"ab", "abc", 2, 0},
      {"x", "y", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " ~ " + c.b);
    // A 0 in the table selects StrICmp, so a real count of zero has to be checked separately
    // below.
    const int r = c.n == 0 ? StrICmp(c.a, c.b) : StrNICmp(c.a, c.b, c.n);
    EXPECT_EQ(Sign(r), c.sign);
  }
  EXPECT_EQ(StrNICmp("a", "b", 0), 0);
  EXPECT_EQ(StrICmp("b", "a"), 'b' - 'a');

  std::string text = "ÅSA KALLE"_cp437;
  // Four characters are Å, S, A and the blank, as Å is one byte in CP437; KALLE keeps its
  // capitals.
  LowerString(text, 4);
  EXPECT_EQ(text, "åsa KALLE"_cp437);
}

TEST(TextTrimTest, RemovesOnlySpacesAtTheEnds) {
  struct Case {
    const char* in;
    const char* out;
  };
  // The tab row shows that other white space stays and also shields what is behind it.
  for (const Case& c : {Case{"  Kalle Anka  ", "Kalle Anka"}, Case{"    ", ""}, Case{"", ""},
                        Case{"\tx ", "\tx"}, Case{"a", "a"}}) {
    std::string text = c.in;
    Trim(text);
    EXPECT_EQ(text, c.out);
  }
}

TEST(NumberReadingTest, LeadingNumberWithSignAndRange) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> asLong;
    std::optional<std::int16_t> asShort;
    std::optional<std::uint16_t> asWord;
  };
  // The rows sit around the limits of each width. 40000 is above 32767 but within 65535, so it
  // fails as a short and reads as a word; 70000 fits only the 32-bit form; 2147483648 is one past
  // that form's maximum. The row of nines overflows even the 64-bit reading.
  const Case cases[] = {
      {"-5", -5, -5, std::nullopt},
      {"x5", std::nullopt, std::nullopt, std::nullopt},
      {"12abc", 12, 12, 12},
      {"  +7", 7, 7, 7},
      {"", std::nullopt, std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt, std::nullopt},
      {"40000", 40000, std::nullopt, 40000},
      {"70000", 70000, std::nullopt, std::nullopt},
      {"-32768", -32768, -32768, std::nullopt},
      {"2147483648", std::nullopt, std::nullopt, std::nullopt},
      {"99999999999999999999999", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ReadLong(c.text), c.asLong);
    EXPECT_EQ(ReadShort(c.text), c.asShort);
    EXPECT_EQ(ReadWord(c.text), c.asWord);
  }
  EXPECT_EQ(ReadWholeUnsigned("115200"), 115200u);
  EXPECT_EQ(ReadWholeUnsigned("2400x"), std::nullopt);
  EXPECT_EQ(ReadWholeUnsigned(""), std::nullopt);
  EXPECT_EQ(ReadWholeUnsigned("-1"), std::nullopt);
}

TEST(CharClassTest, RangesAndLiteralDash) {
  struct Case {
    char c;
    const char* charClass;
    bool in;
  };
  // A dash between two characters makes a range, while one at the end stands for itself. In ".-9"
  // the range runs from 2Eh to 39h, which takes in the slash (2Fh) but not the dash (2Dh).
  const Case cases[] = {
      {'7', "0-9", true},   {'-', "0-9", false}, {'a', "a-", true},   {'-', "a-", true},
      {'b', "a-", false},   {'/', ".-9", true},  {'Z', "a-zA-Z.-9", true},
      {'_', "a-zA-Z.-9", false}, {'\x84', "\x80-\xff", true}, {'x', "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.c) + " in " + c.charClass);
    EXPECT_EQ(InClass(c.c, c.charClass), c.in);
  }
  // An empty text passes, having no character to fail; the blank in "ab c" is enough to refuse
  // that text.
  EXPECT_TRUE(AllInClass("", "0-9"));
  EXPECT_TRUE(AllInClass("abc.9", "a-zA-Z.-9"));
  EXPECT_FALSE(AllInClass("ab c", "a-z"));
}

}  // namespace
}  // namespace kvix::text
