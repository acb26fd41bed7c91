// The name table against "dat/names.dat": records at n * 36, deleted names
// in parentheses, and SetName touching exactly one record.
#include "common/name_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/fatal_report.h"
#include "common/store_test_fixture.h"

namespace common {
namespace {

namespace fs = std::filesystem;

// Checks the name table as a value in memory and through its file. The fixture tests build a table
// with SetInMemory, put its encoded bytes on disk with WriteTable, and then load it again or look
// at the raw bytes with ReadWhole, so a matching mistake in writer and reader would still show.
// The exit tests run the failing load in a child process, because that load ends the program.
std::vector<unsigned char> ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class NameTableTest : public ScratchDirTest {
 protected:
  void WriteTable(const NameTable& t) {
    const std::vector<std::byte> bytes = t.Encode();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test reads it.
    std::ofstream(kNamesFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

TEST(NameTableCodecTest, ErasedNamesKeepAtMost33CharactersInParentheses) {
  struct Case { std::string name; std::string erased; };
  const std::string long40(40, 'a');
  // 33 characters and two parentheses make 35, which leaves one byte of the 36-byte record for the
  // closing zero.
  for (const auto& [name, erased] : {Case{"Zuv", "(Zuv)"}, Case{long40, "(" + std::string(33, 'a') + ")"},
                                     Case{"", "()"}}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ErasedName(name), erased);
    EXPECT_LE(ErasedName(name).size(), 35u);
  }
}

TEST(NameTableCodecTest, StatesOfANumber) {
  NameTable t;
  t.SetInMemory(1, "Ada");
  t.SetInMemory(2, "(Zuv)");
  t.SetInMemory(513, "Allmänt");
  struct Case { std::uint16_t n; bool free, erased, inUse; };
  // Each row has exactly one state true. 768 is the last number with a record; 769 and 0xFFFF lie
  // beyond the table and must read as free.
  for (auto [n, isFree, erased, inUse] : {Case{0, true, false, false}, {1, false, false, true},
                                          {2, false, true, false}, {513, false, false, true},
                                          {768, true, false, false}, {769, true, false, false},
                                          {0xFFFF, true, false, false}}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(t.IsFree(n), isFree);
    EXPECT_EQ(t.IsErased(n), erased);
    EXPECT_EQ(t.IsInUse(n), inUse);
  }
}

TEST_F(NameTableTest, RecordsLieAtNumberTimes36AndSetNameWritesOnlyItsOwn) {
  NameTable t;
  t.SetInMemory(0, "Default");
  t.SetInMemory(768, std::string(40, 'z'));  // cut to 35
  WriteTable(t);
  auto file = ReadWhole(kNamesFile);
  // 769 records (0 to 768) of 36 bytes.
  ASSERT_EQ(file.size(), 27684u);
  EXPECT_EQ(file[768 * 36 + 34], 'z');
  EXPECT_EQ(file[768 * 36 + 35], 0);

  NameTable loaded = NameTable::Load();
  EXPECT_EQ(loaded.Name(0), "Default");
  EXPECT_EQ(loaded.Name(768), std::string(35, 'z'));
  loaded.SetName(5, "Åsa Ölund");  // code page 437 bytes pass through unchanged
  EXPECT_EQ(loaded.Name(5), "Åsa Ölund");

  const auto after = ReadWhole(kNamesFile);
  ASSERT_EQ(after.size(), 27684u);
  // Nine characters, but the two accented letters take two bytes each in UTF-8, so the name fills
  // 11 bytes and the zero follows at offset 11.
  const std::string stored(after.begin() + 5 * 36, after.begin() + 5 * 36 + 11);
  EXPECT_EQ(stored, "Åsa Ölund");
  EXPECT_EQ(after[5 * 36 + 11], 0);
  for (std::size_t i = 0; i < after.size(); ++i) {
    // Record 5 is bytes 180 to 215; everything around it must equal the file from before SetName.
    if (i / 36 != 5) {
      ASSERT_EQ(after[i], file[i]) << "byte " << i << " outside record 5";
    }
  }
  EXPECT_EQ(NameTable::Load().Name(5), "Åsa Ölund");
}

TEST_F(NameTableTest, TheTosserReadsOnlyUpToTheTopConference) {
  NameTable t;
  t.SetInMemory(514, "Echo");
  t.SetInMemory(600, "Beyond");
  WriteTable(t);
  // Keeps records 0 to 514, 18540 bytes, so the name of 600 is no longer in the file.
  fs::resize_file(kNamesFile, 515 * 36);  // a table cut after the top conference
  const NameTable loaded = NameTable::LoadUpTo(514);
  EXPECT_EQ(loaded.Name(514), "Echo");
  EXPECT_TRUE(loaded.IsFree(600));
}

TEST_F(NameTableTest, AMissingOrShortTableEndsTheRun) {
  EXPECT_EXIT((void)NameTable::Load(), testing::ExitedWithCode(16), "File 'dat/names.dat'");
  // 1000 bytes hold 27 whole records and a part of the next, far below the full table.
  std::ofstream(kNamesFile, std::ios::binary) << std::string(1000, '\0');
  EXPECT_EXIT((void)NameTable::Load(), testing::ExitedWithCode(16), "To few bytes read");
}

}  // namespace
}  // namespace common
