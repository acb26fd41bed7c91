// Finding a program: a DOS name found by its lower-case name without the
// extension, the directories of a path keeping their case, only files that
// can run, and only through the absolute entries of PATH.
#include "platform/process/run_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

// PATH is read once when a process starts, so each PATH is tried in a fresh
// one: the threadsafe death-test style runs this program again with the
// environment set here. The child moves into the directory that holds the
// program, so "." and "rel" would reach it.
TEST(FindProgramTest, OnlyAbsolutePathEntriesAreSearched) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / "find_program_relative";
  fs::remove_all(dir);
  fs::create_directories(dir / "rel");
  for (const fs::path& p : {dir / "planted", dir / "rel" / "planted"}) {
    std::ofstream(p) << "#!/bin/sh\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  struct Case {
    std::string path;
    std::optional<fs::path> found;
  };
  const std::string abs = dir.string();
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : {
           Case{".", std::nullopt},
           Case{"/usr/bin:.", std::nullopt},
           Case{":/usr/bin", std::nullopt},  // a leading empty entry
           Case{"/usr/bin::/bin", std::nullopt},
           Case{"/usr/bin:", std::nullopt},
           Case{"rel", std::nullopt},
           Case{"./rel:rel/", std::nullopt},
           Case{".:rel:" + abs + "/rel", dir / "rel" / "planted"},
           Case{":" + abs, dir / "planted"},
       }) {
    SCOPED_TRACE(c.path);
    const char* before = std::getenv("PATH");
    const std::string saved = before ? before : "";
    ::setenv("PATH", c.path.c_str(), 1);
    EXPECT_EXIT(
        {
          fs::current_path(dir);
          const auto found = FindProgram("planted");
          std::fprintf(stderr, "found %s\n", found ? found->c_str() : "nothing");
          std::exit(found == c.found ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    ::setenv("PATH", saved.c_str(), 1);
  }
  GTEST_FLAG_SET(death_test_style, style);
  fs::remove_all(dir);
}

TEST(FindProgramTest, TheStartupPathIsTheOneThisProcessStartedWith) {
  const char* path = std::getenv("PATH");
  EXPECT_EQ(StartupPath(), path ? std::string(path) : std::string("/usr/bin:/bin"));
}

}  // namespace
}  // namespace platform
