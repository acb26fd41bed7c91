// The character set tables read from real files: Swedish letters survive the
// way out and back in every set, a short file keeps what it does not reach,
// and case folding follows the case tables.
#include "kvix/terminal/char_tables.h"

#include <string>

#include <gtest/gtest.h>

#include "common/charset_tables.h"
#include "platform/console/cp437_literal.h"

namespace kvix::terminal {

using namespace platform::cp437_literals;

namespace {

namespace fs = std::filesystem;

// The ten Swedish letters in CP437.
constexpr std::uint8_t kSwedish[] = {0x86, 0x84, 0x94, 0x8F, 0x8E, 0x99, 0x82, 0x90, 0x81, 0x9A};

class CharTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("char_tables_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    tables.outTabPath = dir_ / "outtab.dat";
    ASSERT_TRUE(common::WriteDefaultOutTabFile(tables.outTabPath));
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  CharTables tables;
};

TEST_F(CharTablesTest, SwedishLettersSurviveTheRoundTripInEverySet) {
  struct Case { std::uint8_t set; std::string sent; };
  for (const auto& [set, sent] : {Case{kCharsetAscii, "}{|][\\`@~^"},
                                  {kCharsetIbm, "åäöÅÄÖéÉüÜ"_cp437},
                                  {kCharsetIsoLatin, "\xE5\xE4\xF6\xC5\xC4\xD6\xE9\xC9\xFC\xDC"}}) {
    SCOPED_TRACE(kCharsetNames[set]);
    SetCharset(tables, set);
    ASSERT_EQ(tables.currentCharset, set);
    for (std::size_t i = 0; i < std::size(kSwedish); ++i) {
      const std::uint8_t onLine = tables.outTable[kSwedish[i]];
      EXPECT_EQ(onLine, static_cast<std::uint8_t>(sent[i])) << i;
      EXPECT_EQ(tables.inTable[onLine], kSwedish[i]) << i;
    }
    for (unsigned c = 0; c < 128; ++c) EXPECT_EQ(tables.outTable[c], c) << "lower half is fixed";
  }
}

TEST_F(CharTablesTest, ReceivedBytesPerSet) {
  struct Case { std::uint8_t set; std::uint8_t received; std::uint8_t internal; };
  for (auto [set, received, internal] : {
           Case{kCharsetAscii, '{', 0x84}, {kCharsetIsoLatin, '{', '{'}, {kCharsetIbm, '{', '{'},
           {kCharsetAscii, 0xE4, 0x84}, {kCharsetIsoLatin, 0xE4, 0x84},
           {kCharsetAscii, 0x84, 0x84}, {kCharsetIsoLatin, 0x84, 0x84},  // CP437 codes accepted too
           {kCharsetAscii, 0xA0, 0}, {kCharsetIsoLatin, 0xA0, 0},
           {kCharsetIbm, 0x8D, 0}, {kCharsetIbm, 0xFF, 0}, {kCharsetIbm, 0xE4, 0xE4},
           {kCharsetAscii, '\r', '\r'}, {kCharsetAscii, '\t', 0}, {kCharsetAscii, 0x7F, 0},
           {kCharsetAscii, '@', 0x90}, {kCharsetIsoLatin, '@', '@'}}) {
    SCOPED_TRACE(std::to_string(set) + "/" + std::to_string(received));
    SetCharset(tables, set);
    EXPECT_EQ(tables.inTable[received], internal);
  }
  SetCharset(tables, kCharsetIbm);
  for (unsigned c = 0x80; c <= 0xFE; ++c) {
    if (c != 0x8D) {
      EXPECT_EQ(tables.inTable[c], c);
    }
  }
}

TEST_F(CharTablesTest, IsoLatinReadsTheSecondBlockOfTheFile) {
  // A distinctive file: byte k holds k ^ 0x55.
  std::string bytes(256, '\0');
  for (std::size_t k = 0; k < 256; ++k) bytes[k] = static_cast<char>(k ^ 0x55);
  {
    std::FILE* f = std::fopen(tables.outTabPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  SetCharset(tables, kCharsetIsoLatin);
  EXPECT_EQ(tables.outTable[0x84], 132 ^ 0x55);  // file byte 128 + 4
  SetCharset(tables, kCharsetAscii);
  EXPECT_EQ(tables.outTable[0x84], 4 ^ 0x55);
  // A user's set 3 is "UTF-8": the internal characters stay in the table
  // (the output makes UTF-8 of them) and the file is not read.
  SetCharset(tables, kCharsetUtf8);
  EXPECT_EQ(tables.currentCharset, kCharsetUtf8);
  EXPECT_EQ(tables.outTable[0x84], 0x84);
  EXPECT_EQ(tables.inTable[0x84], 0);  // decoded from UTF-8 before the table
  EXPECT_EQ(tables.inTable['a'], 'a');
}

TEST_F(CharTablesTest, ShortFileKeepsTheEntriesItDoesNotReach) {
  {
    std::FILE* f = std::fopen(tables.outTabPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite("ABCD", 1, 4, f);
    std::fclose(f);
  }
  SetCharset(tables, kCharsetAscii);
  EXPECT_EQ(tables.outTable[0x80], 'A');
  EXPECT_EQ(tables.outTable[0x83], 'D');
  EXPECT_EQ(tables.outTable[0x84], 0x84);  // still the "IBM" identity
}

TEST_F(CharTablesTest, SameSetTouchesNeitherFileNorInTable) {
  SetCharset(tables, kCharsetAscii);
  BuildInTable(tables.inTable, kCharsetAscii, false);  // composition without 7-bit letters
  fs::remove(tables.outTabPath);  // a read now would be fatal
  SetCharset(tables, kCharsetAscii);
  EXPECT_EQ(tables.inTable['{'], '{');
}

TEST_F(CharTablesTest, BuildInTableWithoutSevenBitKeepsTheBrackets) {
  CharTable t{};
  BuildInTable(t, kCharsetAscii, false);
  EXPECT_EQ(t['{'], '{');
  EXPECT_EQ(t[0xE4], 0x84);
  BuildInTable(t, kCharsetIbm, true);  // never substitutions for "IBM"
  EXPECT_EQ(t['{'], '{');
}

TEST(SwedishFrom7BitTest, ConvertsAndCutsAtTheFirstDroppedByte) {
  struct Case { std::string in; std::string out; };
  for (const auto& [in, out] : {Case{"l{sa", "läsa"_cp437}, {"{ndra m|te", "ändra möte"_cp437},
                                {"ab\tcd", "ab"}, {"]R", "ÅR"_cp437}, {"", ""}, {"x\xE4y", "xäy"_cp437}}) {
    SCOPED_TRACE(in);
    std::string s = in;
    SwedishFrom7Bit(s);
    EXPECT_EQ(s, out);
  }
}

TEST(CaseCompareTest, UsesTheCaseTablesForSwedishLetters) {
  EXPECT_TRUE(EqualsIgnoreCase("ÄNDRA"_cp437, "ändra"_cp437));  // ÄNDRA / ändra
  EXPECT_TRUE(EqualsIgnoreCase("MÖTE"_cp437, "möte"_cp437));
  EXPECT_FALSE(EqualsIgnoreCase("ab", "abc"));
  EXPECT_TRUE(StartsWithIgnoreCase("LÄSA"_cp437, "lä"_cp437));
  EXPECT_FALSE(StartsWithIgnoreCase("l", "lä"_cp437));
  EXPECT_LT(CompareIgnoreCase("abc", "ABD"), 0);
  EXPECT_GT(CompareIgnoreCase("ä"_cp437, "z"), 0);  // unsigned: ä sorts after z
  EXPECT_EQ(CompareIgnoreCase("Abc", "aBC"), 0);
  EXPECT_EQ(LowerCase("ÅÄÖÉÜAZ"_cp437), "åäöéüaz"_cp437);
  EXPECT_EQ(ToUpper(0x86), 0x8F);
  EXPECT_EQ(ToLower('{'), '{');
}

}  // namespace
}  // namespace kvix::terminal
