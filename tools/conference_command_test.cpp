// kvixsetup conf add and conf delete on stores made by kvixsetup init: the
// number, the defaults and the keys given, the refusals that write nothing,
// the number a deleted conference keeps, and the store check after each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/lock_files.h"
#include "tools/setup_test_support.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using setup_test::Kvixsetup;
using setup_test::ReadWhole;

// Runs whole kvixsetup commands on a store on disk and judges them by exit code, messages, what
// `show` prints and the bytes of the data files. Each test calls FreshStore with a name of its
// own; it removes what an earlier run left and runs `init`, so numbering starts at 515 each time.
// Shows then looks for a setting in the printed list. Within a test the steps build on each other,
// so their order matters.
fs::path FreshStore(const std::string& name) {
  const fs::path dir = fs::path(testing::TempDir()) / ("conf_command_" + name);
  fs::remove_all(dir);
  EXPECT_EQ(Kvixsetup({"init", dir.string()}).code, 0);
  return dir;
}

// The newline ends the match, so "conf.515.level = 1" is not found in a line that says 10. Callers
// pass the full key and value.
bool Shows(const fs::path& dir, const std::string& line) {
  return Kvixsetup({"show", dir.string()}).out.find(line + "\n") != std::string::npos;
}

// A conf.count of 3 after the first add means that a fresh store already counts two conferences.
TEST(ConferenceCommandTest, AddGivesTheLowestFreeNumberTheDefaultsAndTheKeys) {
  const fs::path dir = FreshStore("add");
  ASSERT_EQ(Kvixsetup({"set", dir.string(), "aka.count", "1"}).code, 0);
  ASSERT_EQ(Kvixsetup({"set", dir.string(), "aka.1.address", "2:201/100"}).code, 0);
  auto r = Kvixsetup({"conf", "add", dir.string(), "Datorer"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("conference 515 (Datorer) created"), std::string::npos) << r.out;
  for (const char* line : {"conf.515.name = Datorer", "conf.515.creator = 1", "conf.515.level = 1",
                           "conf.515.max_texts = 100", "conf.515.text_life = 7", "conf.515.conf_life = 30",
                           "conf.515.default_rights = open", "conf.515.echo.type = Lokalt", "conf.count = 3"})
    EXPECT_TRUE(Shows(dir, line)) << line;
  // This conference also takes the tag SWE.EKO, which a refusal further down needs to find in use.
  r = Kvixsetup({"conf", "add", dir.string(), "Eko", "level=2", "echo.type=ECHO", "echo.tag=SWE.EKO",
                 "echo.address=2:201/100"});
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* line : {"conf.516.level = 2", "conf.516.echo.type = ECHO", "conf.516.echo.tag = SWE.EKO"})
    EXPECT_TRUE(Shows(dir, line)) << line;
  EXPECT_EQ(Kvixsetup({"check", dir.string()}).code, 0);

  // `because` is a piece of the expected message, so a row passes only when the command is refused
  // for the intended reason.
  struct Refusal {
    std::vector<std::string> words;
    const char* because;
  };
  // "datorer" differs from the existing name only in case, so this row shows that names clash
  // regardless of it. "Mer" is never created, so the rows can share it and fail on their settings
  // alone.
  const Refusal refusals[] = {
      {{"conf", "add", dir.string(), "datorer"}, "already taken"},
      {{"conf", "add", dir.string(), "(Borta)"}, "may not start"},
      {{"conf", "add", dir.string(), "Mer", "level=11"}, "level"},
      {{"conf", "add", dir.string(), "Mer", "echo.type=ECHO", "echo.tag=SWE.EKO"}, "already used"},
      {{"conf", "add", dir.string(), "Mer", "level"}, "KEY=VALUE"},
      {{"conf", "delete", dir.string(), "600"}, "does not exist"},
  };
  for (const Refusal& f : refusals) {
    SCOPED_TRACE(f.words.back());
    // Read anew for each row, so that a change is pinned on the command that made it. The list
    // file is compared as well: room added before a refusal would show there even with records and
    // names untouched.
    const std::string heads = ReadWhole(dir / "dat/confhead.dat");
    const std::string names = ReadWhole(dir / "dat/names.dat");
    const std::string lists = ReadWhole(dir / "dat/confmsg.dat");
    r = Kvixsetup(f.words);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(f.because), std::string::npos) << r.err;
    EXPECT_EQ(ReadWhole(dir / "dat/confhead.dat"), heads);
    EXPECT_EQ(ReadWhole(dir / "dat/names.dat"), names);
    EXPECT_EQ(ReadWhole(dir / "dat/confmsg.dat"), lists);
  }
}

// Names are typed and shown in UTF-8 and stored in the board's code page,
// so the board lists and finds them as its callers typed them.
TEST(ConferenceCommandTest, NamesAreTypedAndShownInUtf8AndStoredInCp437) {
  const fs::path dir = FreshStore("names");
  auto r = Kvixsetup({"conf", "add", dir.string(), "Möte om båtar"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("(Möte om båtar) created"), std::string::npos) << r.out;
  // In code page 437 ö is the single byte 0x94 and å is 0x86, where UTF-8 uses two bytes for each.
  // Looking in the file itself shows the conversion, which the printed name alone would not.
  EXPECT_NE(ReadWhole(dir / "dat/names.dat").find("M\x94te om b\x86tar"), std::string::npos);
  EXPECT_TRUE(Shows(dir, "conf.515.name = Möte om båtar"));
  // Renaming through `set` must convert as `conf add` does; Å is stored as 0x8F.
  ASSERT_EQ(Kvixsetup({"set", dir.string(), "conf.515.name", "Året runt"}).code, 0);
  EXPECT_NE(ReadWhole(dir / "dat/names.dat").find("\x8F" "ret runt"), std::string::npos);
  EXPECT_TRUE(Shows(dir, "conf.515.name = Året runt"));

  // One copy serves both refusals below, as neither may write. The euro sign has no place in code
  // page 437, so it cannot be stored.
  const std::string names = ReadWhole(dir / "dat/names.dat");
  r = Kvixsetup({"conf", "add", dir.string(), "Pris i €"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("code page 437"), std::string::npos) << r.err;
  r = Kvixsetup({"set", dir.string(), "conf.515.name", "Pris i €"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("code page 437"), std::string::npos) << r.err;
  EXPECT_EQ(ReadWhole(dir / "dat/names.dat"), names);
  EXPECT_EQ(Kvixsetup({"check", dir.string()}).code, 0);
}

TEST(ConferenceCommandTest, DeleteKeepsTheNumberAndClearsTheSettingsThatNamedIt) {
  const fs::path dir = FreshStore("delete");
  ASSERT_EQ(Kvixsetup({"conf", "add", dir.string(), "Kaffe"}).code, 0);
  // Points a special setting at 515, so the deletion has a reference to clear; it must read 0
  // afterwards.
  ASSERT_EQ(Kvixsetup({"set", dir.string(), "conf.presentation", "515"}).code, 0);
  auto r = Kvixsetup({"conf", "delete", dir.string(), "515"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(Shows(dir, "conf.515.name = Kaffe"));
  // Back to the two of a fresh store: the deleted conference keeps its number but is no longer
  // counted.
  EXPECT_TRUE(Shows(dir, "conf.count = 2"));
  EXPECT_TRUE(Shows(dir, "conf.presentation = 0"));
  EXPECT_EQ(Kvixsetup({"check", dir.string()}).code, 0);
  r = Kvixsetup({"conf", "add", dir.string(), "Te"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("conference 516 (Te)"), std::string::npos) << r.out;  // 515 stays taken
  // A second deletion is refused because the record is already marked erased, and the check after
  // it shows the store still consistent.
  EXPECT_EQ(Kvixsetup({"conf", "delete", dir.string(), "515"}).code, 1);
  EXPECT_EQ(Kvixsetup({"check", dir.string()}).code, 0);
}

}  // namespace
}  // namespace tools
