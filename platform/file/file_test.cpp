// Files, the file system and streams on real scratch files: exclusive create,
// owner-only create and the access taken from a replaced file, positioned
// access, names found whatever their case, read-only, rename and remove, and
// append mode.
#include "platform/file/file.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/file/file_system.h"
#include "platform/file/stream.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Names the directory after the running test, so tests do not share files. Nothing removes it at
// the end, so leftovers of an earlier run are cleared here; an old KVIX.LCK would otherwise make
// the first exclusive create fail.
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
  // Cleared so that the EEXIST checked below can only come from the second create.
  errno = 0;
  EXPECT_FALSE(File::CreateExclusive(dir / "KVIX.LCK"));
  EXPECT_EQ(errno, EEXIST);
}

TEST(FileTest, OwnerOnlyCreateNarrowsAFileLeftBehind) {
  const fs::path dir = MakeScratchDir();
  const fs::path p = dir / "users.dat.new";
  std::ofstream(p) << "left from a crash";
  // The leftover starts as 0644 with 17 bytes in it. Creating over it must both narrow the bits to
  // 0600 and empty it, which the two checks at the end look at separately.
  fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  std::optional<File> f = File::CreateOwnerOnly(p);
  ASSERT_TRUE(f);
  EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::file_size(p), 0u);
}

// The replacement of a file the sysop keeps gets its owner, group and bits.
TEST(FileTest, TakesTheOwnerAndPermissionsOfTheReplacedFile) {
  const fs::path dir = MakeScratchDir();
  const fs::path model = dir / "users.dat";
  std::ofstream(model) << "old";
  constexpr uid_t kOwner = 4321;
  constexpr gid_t kGroup = 5432;
  // Giving a file to another user needs root, so chown is tried only then. If it is refused even
  // to root, the test falls back to the weaker owner check below.
  const bool mayGiveOwner = ::geteuid() == 0 && ::chown(model.c_str(), kOwner, kGroup) == 0;
  const fs::perms rw = fs::perms::owner_read | fs::perms::owner_write;
  struct Case { fs::perms model, allowed, expected; };
  // The expected bits are those the model and the allowed mask have in common: 0644 under a mask
  // of 0600 gives 0600, while 0400 under the same mask stays 0400, so the mask never adds a bit.
  for (const auto& [modelBits, allowed, expected] :
       {Case{rw, fs::perms::mask, rw},
        Case{rw | fs::perms::group_read, fs::perms::mask, rw | fs::perms::group_read},
        Case{rw | fs::perms::group_read | fs::perms::others_read, rw, rw},
        Case{fs::perms::owner_read, rw, fs::perms::owner_read}}) {
    SCOPED_TRACE(static_cast<int>(modelBits));
    fs::permissions(model, modelBits, fs::perm_options::replace);
    // The same name is created again in each round, over the file of the round before, so bits
    // taken earlier must not show through in a later case.
    std::optional<File> f = File::CreateOwnerOnly(dir / "users.dat.new");
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->TakeAccessOf(model, allowed));
    EXPECT_EQ(fs::status(dir / "users.dat.new").permissions(), expected);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "users.dat.new").c_str(), &st), 0);
    if (mayGiveOwner) {
      EXPECT_EQ(st.st_uid, kOwner);
      EXPECT_EQ(st.st_gid, kGroup);
    } else {
      // Here the model belongs to this user as well, so the owner stays the same, and TakeAccessOf
      // must still have reported success above.
      EXPECT_EQ(st.st_uid, ::geteuid());
    }
  }
  errno = 0;
  std::optional<File> f = File::CreateOwnerOnly(dir / "orphan.new");
  ASSERT_TRUE(f);
  // A model that is not there must be reported as a failure with its errno, not passed over.
  EXPECT_FALSE(f->TakeAccessOf(dir / "missing"));
  EXPECT_EQ(errno, ENOENT);
}

TEST(FileTest, PositionedAccessLeavesThePositionAndExtendsWithZeros) {
  const fs::path dir = MakeScratchDir();
  std::optional<File> f = File::Create(dir / "a.dat");
  ASSERT_TRUE(f);
  const std::byte two[2]{std::byte{0xAB}, std::byte{0xCD}};
  // Writing two bytes at offset 10 of an empty file leaves a gap at 0 to 9 and makes the size 12.
  EXPECT_EQ(f->WriteAt(10, two), 2u);
  // A seek by 0 from the current place only reports the position; 0 shows that WriteAt did not
  // move it.
  EXPECT_EQ(f->Seek(0, SeekOrigin::kCurrent), 0u);
  EXPECT_EQ(f->Size(), 12u);
  ASSERT_TRUE(f->Close());
  std::optional<File> r = File::Open(dir / "a.dat", OpenMode::kReadOnly);
  ASSERT_TRUE(r);
  // Filled with ones, so a zero found after the read must have come from the file's gap and not
  // from the buffer.
  std::byte back[4]{std::byte{1}, std::byte{1}, std::byte{1}, std::byte{1}};
  // Covers offsets 8 to 11: two zeros of the gap, then 0xAB at back[2] and 0xCD at back[3].
  EXPECT_EQ(r->ReadAt(8, back), 4u);
  EXPECT_EQ(back[0], std::byte{0});
  EXPECT_EQ(back[2], std::byte{0xAB});
  EXPECT_EQ(r->ReadAt(11, back), 1u);  // short at end of file
}

TEST(FileSystemTest, ProvidedFilesAreFoundIgnoringCaseExactNameFirst) {
  const fs::path dir = MakeScratchDir();
  std::ofstream(dir / "Hook.Cfg") << "x";
  // This name and the next differ only in case, so the test needs a file system that keeps them as
  // two files.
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
  // Only the owner's write bit is compared, since the other bits of a newly made file depend on
  // the umask.
  EXPECT_EQ(fs::status(p).permissions() & fs::perms::owner_write, fs::perms::none);
  ASSERT_TRUE(MakeWritable(p));
  EXPECT_NE(fs::status(p).permissions() & fs::perms::owner_write, fs::perms::none);

  std::ofstream(dir / "new") << "new";
  std::ofstream(dir / "old") << "old";
  ASSERT_TRUE(RenameFile(dir / "new", dir / "old"));
  EXPECT_FALSE(Exists(dir / "new"));
  EXPECT_EQ(fs::file_size(dir / "old"), 3u);
  EXPECT_TRUE(RemoveFile(dir / "old"));
  // The name is gone by now, so removing a missing file counts as a failure.
  EXPECT_FALSE(RemoveFile(dir / "old"));
  // Neither "a" nor "b" exists yet, so this passes only if the missing parent is made too.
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
  // Goes back to read from the start. In C's update modes such as "a+b" a seek or flush also has
  // to stand between a write and a following read.
  EXPECT_EQ(s->Seek(0, SeekOrigin::kStart), 0u);
  std::byte back[4]{};
  EXPECT_EQ(s->Read(back), 4u);
  EXPECT_EQ(back[3], std::byte{'d'});
  // The read got all 4 bytes it asked for and never ran short, yet AtEnd must already be true: it
  // may not wait for a read that fails.
  EXPECT_TRUE(s->AtEnd());
  EXPECT_TRUE(s->Close());
}

}  // namespace
}  // namespace platform
