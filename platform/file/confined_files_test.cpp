// Files a caller names, inside one directory: what is refused before any
// file is touched, and what is refused on the way (links, a FIFO, a link
// in the middle of the name).
#include "platform/file/confined_files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace platform {
namespace {

namespace fs = std::filesystem;

// Each test works on real files in a fresh tree under the system's temporary directory, removed
// again when the test ends. The area directory is the one names are confined to; a secret file and
// an outside directory lie beside it, reachable from the area only through links or "..". The
// tests pass names to the confined functions, then look at the tree itself to see that nothing
// outside was changed.
class ConfinedFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    root_ = fs::temp_directory_path() / ("confined-" + std::to_string(random()));
    area_ = root_ / "files";
    fs::create_directories(area_ / "sub");
    fs::create_directories(root_ / "outside");
    std::ofstream(root_ / "secret.txt") << "secret";
    fs::create_symlink(root_ / "secret.txt", area_ / "link.txt");
    fs::create_directory_symlink(root_ / "outside", area_ / "dirlink");
    ::mkfifo((area_ / "fifo").c_str(), 0600);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_, area_;
};

TEST_F(ConfinedFilesTest, NamesThatLeaveTheDirectoryAreRefusedUnread) {
  // A ".." part is refused wherever it stands and with either separator: "sub/../../secret.txt"
  // splits into sub, .., .. and secret.txt, and fails at the second part.
  for (const char* name : {"", "/etc/passwd", "\\x", "C:x.txt", "..", "../secret.txt", "sub/../../secret.txt",
                           "sub\\..\\..\\secret.txt"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ConfinedNameProblem(name).has_value());
    EXPECT_FALSE(ReadConfinedFile(area_, name, 100));
    EXPECT_FALSE(WriteConfinedFile(area_, name, "x", ConfinedWrite::kReplace));
  }
}

TEST_F(ConfinedFilesTest, LinksAndSpecialFilesAreRefusedOnTheWay) {
  for (const char* name : {"link.txt", "dirlink/new.txt", "fifo", "sub"}) {
    SCOPED_TRACE(name);
    // The text of these names is acceptable, so the refusals below must come from opening the
    // parts.
    EXPECT_FALSE(ConfinedNameProblem(name).has_value());
    EXPECT_FALSE(ReadConfinedFile(area_, name, 100));
    EXPECT_FALSE(WriteConfinedFile(area_, name, "x", ConfinedWrite::kReplace));
  }
  std::ifstream secret(root_ / "secret.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret), {}), "secret");
  // The write asks for creation, so following dirlink would have left new.txt here.
  EXPECT_FALSE(fs::exists(root_ / "outside/new.txt"));
}

TEST_F(ConfinedFilesTest, FilesInsideAreWrittenAppendedAndRead) {
  EXPECT_TRUE(WriteConfinedFile(area_, "sub\\a.txt", "one\n", ConfinedWrite::kReplace));
  EXPECT_TRUE(WriteConfinedFile(area_, "sub/a.txt", "two\n", ConfinedWrite::kAppend));
  EXPECT_TRUE(ConfinedFileExists(area_, "sub/a.txt"));
  EXPECT_EQ(ReadConfinedFile(area_, "sub/a.txt", 100), "one\ntwo\n");
  // With a limit of 3, the 8 bytes read are cut to 4, which tells a caller that the file is longer
  // than the limit.
  EXPECT_EQ(ReadConfinedFile(area_, "sub/a.txt", 3), "one\n");  // the limit and one more
  EXPECT_TRUE(WriteConfinedFile(area_, "sub/a.txt", "new", ConfinedWrite::kReplace));
  EXPECT_EQ(ReadConfinedFile(area_, "sub/a.txt", 100), "new");
}

}  // namespace
}  // namespace platform
