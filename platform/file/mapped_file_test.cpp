// platform/file/mapped_file_test.cpp: a mapped file shows the bytes the
// file had when it was opened, an empty file an empty view, a missing one
// nothing.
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
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    return dir_ / name;
  }
  static std::string Text(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
  }
  std::filesystem::path dir_;
};

TEST_F(MappedFileTest, TheViewIsTheFileAsItWasWhenOpened) {
  const std::string body(70000, 'b');
  const auto path = Write("msgtxt.dat", "head" + body);
  std::optional<MappedFile> map = MappedFile::Open(path);
  ASSERT_TRUE(map);
  std::ofstream(path, std::ios::binary | std::ios::app) << "tail";
  EXPECT_EQ(Text(map->Bytes()), "head" + body);
  MappedFile moved = std::move(*map);
  EXPECT_TRUE(map->Bytes().empty());
  EXPECT_EQ(moved.Bytes().size(), 4 + body.size());
}

TEST_F(MappedFileTest, AnEmptyFileIsAnEmptyViewAndAMissingOneNone) {
  std::optional<MappedFile> empty = MappedFile::Open(Write("empty", ""));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->Bytes().empty());
  errno = 0;
  EXPECT_FALSE(MappedFile::Open(dir_ / "missing"));
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace platform
