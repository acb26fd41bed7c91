// The names a queued file attach may still send, held against a real
// attach directory with files, a subdirectory, links and a FIFO in it and a
// secret file beside it.
#include "toss/attached_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/process/run_program.h"

namespace toss {
namespace {

namespace fs = std::filesystem;

// Calls RefusedAttachName on a table of attach settings and subjects, from inside a directory tree
// built on disk, and compares the name refused. The tree has to exist before the table runs,
// because a name is accepted only when its file is really there. The working directory changes for
// the whole process, so it is put back before the tree is deleted.
TEST(AttachedFilesTest, OnlyRegularFilesOfTheAttachDirectoryAsTheBoardWritesThem) {
  const fs::path dir = fs::path(::testing::TempDir()) / "toss_attached_files";
  fs::remove_all(dir);
  fs::create_directories(dir / "files/attach/sub");
  std::ofstream(dir / "files/attach/NEWS.ZIP") << "PK";
  std::ofstream(dir / "files/attach/sub/LIST.TXT") << "list";
  std::ofstream(dir / "secret.txt") << "secret";
  // The target is a regular file that exists, so only the link itself can get this name refused;
  // the same holds for a path through "up" below.
  fs::create_symlink(dir / "secret.txt", dir / "files/attach/LINK.ZIP");
  fs::create_directory_symlink(dir, dir / "files/attach/up");
  // Checked before the working directory changes: a failed ASSERT returns at once and would leave
  // later tests running in this directory.
  ASSERT_EQ(platform::RunProgram({"mkfifo", {(dir / "files/attach/FIFO").string()}}), 0);
  const fs::path back = fs::current_path();
  fs::current_path(dir);

  const std::string absolute = (dir / "files/attach").string();
  struct Case {
    std::string setting, subject;
    std::optional<std::string> refused;
  };
  // The spelling of the setting decides: NEWS.ZIP by its absolute path passes under the absolute
  // setting and is refused under the relative one, though the file is the same.
  const Case cases[] = {
      {"files/attach/", "files/attach/NEWS.ZIP", std::nullopt},
      {"files/attach/", "files/attach/NEWS.ZIP  files/attach/sub/LIST.TXT", std::nullopt},
      {"./files//attach", "files/attach/NEWS.ZIP", std::nullopt},
      {absolute, absolute + "/NEWS.ZIP", std::nullopt},
      {"files/attach/", "../x", "../x"},
      {"files/attach/", "files/attach/../secret.txt", "files/attach/../secret.txt"},
      {"files/attach/", "/etc/passwd", "/etc/passwd"},
      {"files/attach/", absolute + "/NEWS.ZIP", absolute + "/NEWS.ZIP"},
      {absolute, "files/attach/NEWS.ZIP", "files/attach/NEWS.ZIP"},
      {"files/attach/", "files/attach/LINK.ZIP", "files/attach/LINK.ZIP"},
      {"files/attach/", "files/attach/up/secret.txt", "files/attach/up/secret.txt"},
      {"files/attach/", "files/attach/sub", "files/attach/sub"},
      {"files/attach/", "files/attach/FIFO", "files/attach/FIFO"},
      {"files/attach/", "files/attach/MISSING.ZIP", "files/attach/MISSING.ZIP"},
      {"files/attach/", "NEWS.ZIP", "NEWS.ZIP"},
      {"files/attach/", "files/attach/C:NEWS.ZIP", "files/attach/C:NEWS.ZIP"},
      {"files/attach/", "files/attach/NEWS.ZIP ../x files/attach/LINK.ZIP", "../x"},
      {"files/attach/", "   ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting + " | " + c.subject);
    EXPECT_EQ(RefusedAttachName(c.subject, c.setting), c.refused);
  }
  fs::current_path(back);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace toss
