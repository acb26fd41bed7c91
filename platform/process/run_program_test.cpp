// Finding a program: a DOS name found by its lower-case name without the
// extension, the directories of a path keeping their case, and only files
// that can run.
#include "platform/process/run_program.h"

#include <gtest/gtest.h>

#include <fstream>

namespace platform {
namespace {

TEST(FindProgramTest, DosNamesPathsAndWhatCannotRun) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "find_program_Doors";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  for (const char* name : {"game", "notes"}) std::ofstream(dir / name) << "#!/bin/sh\n";
  std::filesystem::permissions(dir / "game", std::filesystem::perms::owner_all);
  struct Case {
    std::string name;
    std::optional<std::filesystem::path> found;
  };
  for (const Case& c : {
           Case{(dir / "game").string(), dir / "game"},
           Case{(dir / "GAME.EXE").string(), dir / "game"},
           Case{(dir / "Game.Bat").string(), dir / "game"},
           Case{(dir / "GAME.TXT").string(), std::nullopt},
           Case{(dir / "notes").string(), std::nullopt},  // not executable
           Case{(dir.parent_path() / "FIND_PROGRAM_DOORS" / "game").string(), std::nullopt},
           Case{"sh", std::nullopt},  // checked below: found along the PATH
       }) {
    SCOPED_TRACE(c.name);
    if (c.name == "sh") {
      const auto sh = FindProgram("sh");
      ASSERT_TRUE(sh);
      EXPECT_TRUE(sh->is_absolute());
      continue;
    }
    EXPECT_EQ(FindProgram(c.name), c.found);
  }
  std::filesystem::remove_all(dir);
}

TEST(FindProgramTest, TheStartupPathIsTheOneThisProcessStartedWith) {
  const char* path = std::getenv("PATH");
  EXPECT_EQ(StartupPath(), path ? std::string(path) : std::string("/usr/bin:/bin"));
}

}  // namespace
}  // namespace platform
