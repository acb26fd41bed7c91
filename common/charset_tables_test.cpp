// The case file and the output tables as the programs read them from real
// files: the default case tables are each other's inverse, and a short or
// missing file is refused or gives only what it holds.
#include "common/charset_tables.h"

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace common {
namespace {

namespace fs = std::filesystem;

class CharsetFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("charset_tables_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static std::uint8_t At(const std::string& s, std::size_t i) { return static_cast<std::uint8_t>(s.at(i)); }

  fs::path dir_;
};

TEST_F(CharsetFilesTest, DefaultCaseFileIs512BytesUpperThenLower) {
  const fs::path path = dir_ / "ulcase.dat";
  ASSERT_TRUE(WriteDefaultCaseFile(path));
  const std::string raw = Slurp(path);
  ASSERT_EQ(raw.size(), 512u);
  EXPECT_FALSE(fs::exists(dir_ / "ulcase.dat.new"));

  struct Case { std::size_t offset; std::uint8_t value; };
  for (auto [offset, value] : {
           Case{97, 0x41},         // upper of 'a' is 'A'
           {65, 0x41},             // 'A' is already upper
           {134, 0x8F},            // upper of 86h å is 8Fh Å
           {132, 0x8E},            // ä -> Ä
           {148, 0x99},            // ö -> Ö
           {130, 0x90},            // é -> É
           {129, 0x9A},            // ü -> Ü
           {123, 0x7B},            // "{" has no case: 7-bit letters live only in the line tables
           {256 + 65, 0x61},       // lower of 'A' is 'a'
           {256 + 0x8F, 0x86},     // Å -> å
           {256 + 0x8E, 0x84},     // Ä -> ä
           {256 + 0x99, 0x94},     // Ö -> ö
           {256 + 0x90, 0x82},     // É -> é
           {256 + 0x9A, 0x81},     // Ü -> ü
           {256 + 0x86, 0x86},     // å is already lower
           {256 + 0xC4, 0xC4}}) {  // box drawing has no case
    SCOPED_TRACE(offset);
    EXPECT_EQ(At(raw, offset), value);
  }

  const auto tables = ReadCaseTables(path);
  ASSERT_TRUE(tables.has_value());
  EXPECT_EQ(tables->UpperTable, DefaultCaseTables().UpperTable);
  EXPECT_EQ(tables->LowerTable, DefaultCaseTables().LowerTable);
}

TEST_F(CharsetFilesTest, DefaultCaseTablesAreInverseOnEveryPairAndIdentityElsewhere) {
  const CaseTables t = DefaultCaseTables();
  for (unsigned c = 0; c < 256; ++c) {
    SCOPED_TRACE(c);
    const std::uint8_t up = t.UpperTable[c];
    const std::uint8_t low = t.LowerTable[c];
    if (up != c) {
      EXPECT_EQ(t.LowerTable[up], c);
    }
    if (low != c) {
      EXPECT_EQ(t.UpperTable[low], c);
    }
    EXPECT_TRUE(up == c || low == c) << "a character cannot be both cases";
  }
}

TEST_F(CharsetFilesTest, ShortOrMissingCaseFileIsRefused) {
  EXPECT_FALSE(ReadCaseTables(dir_ / "ulcase.dat").has_value());
  std::ofstream(dir_ / "ulcase.dat", std::ios::binary) << std::string(511, 'x');
  EXPECT_FALSE(ReadCaseTables(dir_ / "ulcase.dat").has_value());
}

TEST_F(CharsetFilesTest, DefaultOutTabSendsSwedishLettersPerBlock) {
  const fs::path path = dir_ / "outtab.dat";
  ASSERT_TRUE(WriteDefaultOutTabFile(path));
  const std::string raw = Slurp(path);
  ASSERT_EQ(raw.size(), 256u);

  struct Case { std::uint8_t internal; std::uint8_t sevenBit; std::uint8_t latin1; };
  for (auto [internal, sevenBit, latin1] : {
           Case{0x86, '}', 0xE5}, {0x84, '{', 0xE4}, {0x94, '|', 0xF6}, {0x8F, ']', 0xC5},
           {0x8E, '[', 0xC4}, {0x99, '\\', 0xD6}, {0x81, '~', 0xFC}, {0x82, '`', 0xE9},
           {0x9A, '^', 0xDC}, {0x90, '@', 0xC9}}) {
    SCOPED_TRACE(internal);
    EXPECT_EQ(At(raw, internal - 128u), sevenBit);
    EXPECT_EQ(At(raw, internal), latin1);  // 128 + (internal - 128)
  }
  EXPECT_EQ(At(raw, 4), '{');    // internal 84h, block 0
  EXPECT_EQ(At(raw, 132), 0xE4); // internal 84h, block 1

  // No other character may look like a Swedish letter on a 7-bit terminal.
  const std::string swedish7 = "}{|][\\~`^@";
  int substitutes = 0;
  for (std::size_t k = 0; k < 128; ++k) {
    EXPECT_LT(At(raw, k), 0x80u) << k;
    if (swedish7.find(raw[k]) != std::string::npos) ++substitutes;
  }
  EXPECT_EQ(substitutes, 10);
}

TEST_F(CharsetFilesTest, OutTabBlocksReadFromTheirOffsetsAndShortFilesGiveWhatIsThere) {
  const fs::path path = dir_ / "outtab.dat";
  EXPECT_FALSE(ReadOutTabBlock(path, OutTabBlock::kSevenBit).has_value());

  std::string bytes(256, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i ^ 0x5A);
  std::ofstream(path, std::ios::binary) << bytes;
  const auto block0 = ReadOutTabBlock(path, OutTabBlock::kSevenBit);
  const auto block1 = ReadOutTabBlock(path, OutTabBlock::kIsoLatin);
  ASSERT_TRUE(block0 && block1);
  ASSERT_EQ(block0->size(), 128u);
  ASSERT_EQ(block1->size(), 128u);
  EXPECT_EQ((*block0)[4], 4 ^ 0x5A);
  EXPECT_EQ((*block1)[4], 132 ^ 0x5A);

  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.substr(0, 140);
  const auto shortBlock = ReadOutTabBlock(path, OutTabBlock::kIsoLatin);
  ASSERT_TRUE(shortBlock.has_value());
  EXPECT_EQ(shortBlock->size(), 12u);
}

}  // namespace
}  // namespace common
