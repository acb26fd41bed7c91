// platform/file/mapped_file_test.cpp: a mapped window shows the file's bytes
// from any offset, page boundary or not, stops at the file's end as it was
// when opened, and is empty past it; a missing file maps nothing.
#include "platform/file/mapped_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <random>
#include <string>

namespace platform {
namespace {

class MappedFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() / ("mapped-" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
    // The letters repeat every 26 bytes, which does not divide a 4096-byte page, so a window that
    // is off by one page shows different text.
    for (int i = 0; i < 30000; ++i) content_ += static_cast<char>('a' + i % 26);
    path_ = dir_ / "msgtxt.dat";
    std::ofstream(path_, std::ios::binary) << content_;
  }
  void TearDown() override {
    // The error_code form does not throw, so a failed cleanup does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  static std::string Text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
  std::filesystem::path dir_, path_;
  std::string content_;
};

TEST_F(MappedFileTest, AWindowShowsTheFileFromAnyOffsetUpToItsEnd) {
  struct Case {
    std::uint64_t offset;
    std::size_t length;
    std::size_t shown;
  };
  // The cases cross a 4096 boundary (4095, 3), run past the end (12345 leaves 17655 bytes), show
  // the last byte alone, and start at or after the end, where the map is valid but empty.
  for (const Case c : {Case{0, 100, 100}, {4096, 5000, 5000}, {4095, 3, 3}, {12345, 100000, 30000 - 12345},
                       {29999, 10, 1}, {30000, 10, 0}, {40000, 10, 0}, {100, 0, 0}}) {
    SCOPED_TRACE(c.offset);
    std::optional<MappedFile> map = MappedFile::Open(path_, c.offset, c.length);
    ASSERT_TRUE(map);
    // substr throws when it starts beyond the string, so offset 40000 is brought back to 30000,
    // which gives empty text.
    EXPECT_EQ(Text(map->Bytes()), content_.substr(std::min<std::size_t>(c.offset, content_.size()), c.shown));
  }
}

TEST_F(MappedFileTest, TheViewIsTheFileAsItWasWhenOpenedAndMovesWithItsOwner) {
  std::optional<MappedFile> map = MappedFile::Open(path_, 29990, 100);
  ASSERT_TRUE(map);
  // The window was cut to the 10 bytes from 29990 to the end. The file now grows to 30004 bytes,
  // but the view must keep its 10.
  std::ofstream(path_, std::ios::binary | std::ios::app) << "tail";
  EXPECT_EQ(Text(map->Bytes()), content_.substr(29990));
  MappedFile moved = std::move(*map);
  EXPECT_TRUE(map->Bytes().empty());
  EXPECT_EQ(Text(moved.Bytes()), content_.substr(29990));
  errno = 0;
  EXPECT_FALSE(MappedFile::Open(dir_ / "missing", 0, 10));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace platform
