// The session's private directory: made fresh with mode 0700, gone with its
// owner, and files in it written without following a planted link.
#include "platform/file/private_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Exercises real directories under the system's temporary directory. The first test checks the
// directory while its owner lives and again after the owner's scope ends; the second puts symbolic
// links in the way of WriteFreshFile and ReadRegularFile. Each Create result is asserted before
// use, so no empty optional is dereferenced.
TEST(PrivateDirectoryTest, IsTheOwnersAloneAndGoesWithItsOwner) {
  fs::path made;
  {
    std::optional<PrivateDirectory> dir = PrivateDirectory::Create(fs::temp_directory_path(), "kvix-test-");
    ASSERT_TRUE(dir);
    made = dir->Path();
    EXPECT_EQ(fs::status(made).permissions() & fs::perms::all, fs::perms::owner_all);
    std::optional<PrivateDirectory> other = PrivateDirectory::Create(fs::temp_directory_path(), "kvix-test-");
    ASSERT_TRUE(other);
    EXPECT_NE(other->Path(), made);
    // A plain rmdir fails on a directory that holds a file, so the check after the block also
    // covers removal of the contents.
    ASSERT_TRUE(WriteFreshFile(made / "MSGTMP", "text"));
  }
  EXPECT_FALSE(fs::exists(made));
}

TEST(PrivateDirectoryTest, AFreshFileReplacesAPlantedLinkWithoutWritingThroughIt) {
  std::optional<PrivateDirectory> dir = PrivateDirectory::Create(fs::temp_directory_path(), "kvix-test-");
  ASSERT_TRUE(dir);
  const fs::path target = dir->Path() / "target";
  std::ofstream(target) << "keep";
  fs::create_symlink(target, dir->Path() / "MSGINF");
  ASSERT_TRUE(WriteFreshFile(dir->Path() / "MSGINF", "new"));
  EXPECT_FALSE(fs::is_symlink(dir->Path() / "MSGINF"));
  EXPECT_EQ(ReadRegularFile(dir->Path() / "MSGINF", 100), "new");
  // Had the write gone through the link, the target would now read "new".
  EXPECT_EQ(ReadRegularFile(target, 100), "keep");
  fs::create_symlink(target, dir->Path() / "link");
  EXPECT_FALSE(ReadRegularFile(dir->Path() / "link", 100)) << "a link is never read";
}

}  // namespace
}  // namespace platform
