// Files, the file system and streams on real scratch files: exclusive create,
// positioned access, names found whatever their case, read-only, rename and
// remove, and append mode.
#include "platform/file/file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/file/file_system.h"
#include "platform/file/stream.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path MakeScratchDir() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(testing::TempDir()) / (std::string("platform_file_") + info->name());
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(FileTest, ExclusiveCreateFailsWhenTheFileExists) {
  const fs::path dir = MakeScratchDir();
  std::optional<File> first = File::CreateExclusive(dir / "KVIX.LCK");
  ASSERT_TRUE(first);
  errno = 0;
  EXPECT_FALSE(File::CreateExclusive(dir / "KVIX.LCK"));
  EXPECT_EQ(errno, EEXIST);
}

TEST(FileTest, PositionedAccessLeavesThePositionAndExtendsWithZeros) {
  const fs::path dir = MakeScratchDir();
  std::optional<File> f = File::Create(dir / "a.dat");
  ASSERT_TRUE(f);
  const std::byte two[2]{std::byte{0xAB}, std::byte{0xCD}};
  EXPECT_EQ(f->WriteAt(10, two), 2u);
  EXPECT_EQ(f->Seek(0, SeekOrigin::kCurrent), 0u);
  EXPECT_EQ(f->Size(), 12u);
  ASSERT_TRUE(f->Close());
  std::optional<File> r = File::Open(dir / "a.dat", OpenMode::kReadOnly);
  ASSERT_TRUE(r);
  std::byte back[4]{std::byte{1}, std::byte{1}, std::byte{1}, std::byte{1}};
  EXPECT_EQ(r->ReadAt(8, back), 4u);
  EXPECT_EQ(back[0], std::byte{0});
  EXPECT_EQ(back[2], std::byte{0xAB});
  EXPECT_EQ(r->ReadAt(11, back), 1u);  // short at end of file
}

TEST(FileSystemTest, ProvidedFilesAreFoundIgnoringCaseExactNameFirst) {
  const fs::path dir = MakeScratchDir();
  std::ofstream(dir / "Hook.Cfg") << "x";
  std::ofstream(dir / "news.txt") << "x";
  std::ofstream(dir / "NEWS.TXT") << "x";
  struct Case {
    const char* asked;
    std::optional<const char*> found;
  };
  const Case cases[] = {{"HOOK.CFG", "Hook.Cfg"}, {"hook.cfg", "Hook.Cfg"},
                        {"news.txt", "news.txt"}, {"NEWS.TXT", "NEWS.TXT"},
                        {"News.txt", "NEWS.TXT"},  // sorted: upper case first
                        {"ALIAS.CFG", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    const auto found = FindFileIgnoringCase(dir / c.asked);
    if (!c.found) {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(found->filename(), *c.found);
  }
}

TEST(FileSystemTest, ReadOnlyRenameAndRemove) {
  const fs::path dir = MakeScratchDir();
  const fs::path p = dir / "dirty.lck";
  std::ofstream(p) << "";
  ASSERT_TRUE(MakeReadOnly(p));
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::owner_write, fs::perms::none);
  ASSERT_TRUE(MakeWritable(p));
  EXPECT_NE(fs::status(p).permissions() & fs::perms::owner_write, fs::perms::none);

  std::ofstream(dir / "new") << "new";
  std::ofstream(dir / "old") << "old";
  ASSERT_TRUE(RenameFile(dir / "new", dir / "old"));
  EXPECT_FALSE(Exists(dir / "new"));
  EXPECT_EQ(fs::file_size(dir / "old"), 3u);
  EXPECT_TRUE(RemoveFile(dir / "old"));
  EXPECT_FALSE(RemoveFile(dir / "old"));
  EXPECT_TRUE(MakeDirectories(dir / "a" / "b"));
  EXPECT_TRUE(IsDirectory(dir / "a" / "b"));
}

TEST(StreamTest, AppendModeWritesAtTheEnd) {
  const fs::path dir = MakeScratchDir();
  std::ofstream(dir / "msgtxt.dat", std::ios::binary) << "abc";
  std::optional<Stream> s = Stream::Open(dir / "msgtxt.dat", "a+b");
  ASSERT_TRUE(s);
  const std::byte d[1]{std::byte{'d'}};
  EXPECT_EQ(s->Write(d), 1u);
  EXPECT_EQ(s->Seek(0, SeekOrigin::kStart), 0u);
  std::byte back[4]{};
  EXPECT_EQ(s->Read(back), 4u);
  EXPECT_EQ(back[3], std::byte{'d'});
  EXPECT_TRUE(s->AtEnd());
  EXPECT_TRUE(s->Close());
}

}  // namespace
}  // namespace platform
