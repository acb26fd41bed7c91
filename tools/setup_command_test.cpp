// kvixsetup's commands on real store directories.
#include "tools/setup_command.h"
#include "tools/setup_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "common/conference_record.h"
#include "common/name_table.h"
#include "common/system_file.h"
#include "common/system_record.h"
#include "platform/console/cp437_literal.h"

namespace tools {

using namespace platform::cp437_literals;

namespace {

namespace fs = std::filesystem;

using setup_test::Kvixsetup;
using setup_test::SetupRun;
using setup_test::ReadWhole;

// Runs kvixsetup's commands on real directories and checks exit codes, messages and the bytes left
// on disk, many of them at fixed offsets, so a change of a record's layout shows up here.
// ScratchDir names a directory after the running test and deletes what is there without creating
// it, so a second call in one test wipes the first store. The SettingsTest cases start from a
// small store with two GIT entries patched in, and the others build their own.
fs::path ScratchDir() {
  const auto* info = testing::UnitTest::GetInstance()->current_test_info();
  const fs::path dir = fs::path(testing::TempDir()) / (std::string("kvixsetup_") + info->name());
  fs::remove_all(dir);
  return dir;
}

TEST(KvixsetupTest, InitMakesEveryFileInItsSizeAndTheBoardCanLoadIt) {
  struct Case {
    std::vector<std::string> extra;
    std::size_t capacity;
  };
  // The default capacity, then the smallest and the largest that init accepts.
  const Case cases[] = {{{}, 16000}, {{"--git-capacity", "8"}, 8}, {{"--git-capacity", "65528"}, 65528}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    // Wipes the store of the round before; init would otherwise refuse the directory as an
    // existing store.
    const fs::path dir = ScratchDir();
    std::vector<std::string> words{"init", dir.string()};
    words.insert(words.end(), c.extra.begin(), c.extra.end());
    const SetupRun r = Kvixsetup(words);
    ASSERT_EQ(r.code, 0) << r.err;
    // system.dat is a record of 2283 bytes and 4 bytes for each GIT entry: 2315 bytes for capacity
    // 8, 66283 for 16000. The name table has 769 entries of 36 bytes, which makes 27684, and
    // confhead.dat has 769 heads of 235 bytes.
    const std::pair<const char*, std::size_t> sizes[] = {
        {"dat/system.dat", 2283 + 4 * c.capacity}, {"dat/names.dat", 27684}, {"dat/users.dat", 357},
        {"dat/confhead.dat", 769 * 235},           {"dat/ubitm.dat", 0},     {"dat/msghdr.dat", 0},
        {"dat/msgtxt.dat", 0},                      {"ulcase.dat", 512},      {"outtab.dat", 256}};
    for (const auto& [name, size] : sizes) EXPECT_EQ(fs::file_size(dir / name), size) << name;
    for (const char* f : {"dat/mlist.dat", "dat/fido.dat", "dat/confmsg.dat", "dat/confrght.dat",
                          "dat/spillrcv.dat", "dat/spillrpl.dat", "lined.cfg", "HOOK.CFG"})
      EXPECT_TRUE(fs::exists(dir / f)) << f;
    for (const char* d : {"inbound", "outbound", "netmail", "log", "nodelist", "semaphore", "spool"})
      EXPECT_TRUE(fs::is_directory(dir / d)) << d;
    EXPECT_FALSE(fs::exists(dir / ".kvixsetup-init"));

    const fs::path old = fs::current_path();
    // LoadSystemForKvix takes no directory, so the store has to be the working directory while it
    // runs. The old one is put back before the checks, so the next round starts where this one
    // did.
    fs::current_path(dir);
    const common::LoadedSystem s = common::LoadSystemForKvix();
    fs::current_path(old);
    EXPECT_EQ(s.git.Capacity(), c.capacity);
    EXPECT_EQ(s.record.NextText, 1u);
    EXPECT_EQ(s.record.AutoConfs[0], 513);
    EXPECT_EQ(s.record.AutoConfs[1], 514);
    EXPECT_EQ(s.record.TopConf, 514);
  }
}

// The tables are indexed by conference number: the name of 513 starts at byte 513 * 36 = 18468 of
// names.dat, and its head at 513 * 235 = 120555 of confhead.dat.
TEST(KvixsetupTest, InitOpensTwoConferencesAndLeavesEveryOtherSlotErased) {
  const fs::path dir = ScratchDir();
  ASSERT_EQ(Kvixsetup({"init", dir.string()}).code, 0);
  const std::string names = ReadWhole(dir / "dat/names.dat");
  // The explicit length 8 keeps the closing NUL in the comparison. The literal is converted
  // because the record holds "ä" as one code page 437 byte, where UTF-8 would take two.
  EXPECT_EQ(names.substr(513 * 36, 8), std::string("Allmänt\0"_cp437, 8));
  EXPECT_EQ(names.substr(514 * 36, 8), std::string("Nyheter\0", 8));
  const std::string heads = ReadWhole(dir / "dat/confhead.dat");
  // Samples both ends of the table, 0 and 768, and the direct neighbours of the two open
  // conferences, where an index off by one would show.
  for (std::size_t c : {0u, 1u, 512u, 513u, 514u, 515u, 768u}) {
    SCOPED_TRACE(c);
    // Byte 121 of a head holds the erased flag. The cast keeps a byte of 0x80 or more from turning
    // negative where char is signed.
    const bool erased = (static_cast<unsigned char>(heads[c * 235 + 121]) & common::kConfErased) != 0;
    EXPECT_EQ(erased, c != 513 && c != 514);
    if (erased) continue;
    EXPECT_EQ(static_cast<unsigned char>(heads[c * 235 + 118]), common::kRightsOpen);
  }
}

TEST(KvixsetupTest, InitRefusesAnExistingStoreAndBadCapacities) {
  const fs::path dir = ScratchDir();
  ASSERT_EQ(Kvixsetup({"init", dir.string()}).code, 0);
  const std::string before = ReadWhole(dir / "dat/system.dat");
  // The capacity asked for is a good one, so the refusal can come only from the store that is
  // there.
  const SetupRun again = Kvixsetup({"init", dir.string(), "--git-capacity", "8"});
  EXPECT_EQ(again.code, 1);
  EXPECT_NE(again.err.find("exists"), std::string::npos);
  EXPECT_EQ(ReadWhole(dir / "dat/system.dat"), before);
  // 7 and 65535 are no multiples of 8. 70000 is the case that needs the check before narrowing:
  // cut to 16 bits it is 4464, which is a multiple of 8. "abc" and the empty word hold no number.
  for (const char* bad : {"0", "7", "65535", "70000", "abc", ""}) {
    SCOPED_TRACE(bad);
    // A directory that does not exist yet, so an existing store cannot be the reason for the
    // refusal.
    const fs::path other = ScratchDir() / bad;
    EXPECT_EQ(Kvixsetup({"init", other.string(), "--git-capacity", bad}).code, 1);
    EXPECT_FALSE(fs::exists(other / "dat"));
  }
}

// Each test gets a fresh store with a GIT of 16 entries, which makes system.dat 2283 + 64 = 2347
// bytes long.
class SettingsTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = ScratchDir();
    // A fatal failure here makes the test framework skip the test body, so no test runs on a
    // half-made store.
    ASSERT_EQ(Kvixsetup({"init", dir_.string(), "--git-capacity", "16"}).code, 0);
    // A GIT with texts in it: a settings change must carry it through.
    std::fstream f(dir_ / "dat/system.dat", std::ios::in | std::ios::out | std::ios::binary);
    // The GIT follows the record directly. The file is opened for reading and writing, which keeps
    // its length, and the first two of the sixteen entries are overwritten.
    f.seekp(2283);
    f.write("\x01\x00\x00\x00\x02\x00\x00\x80", 8);
  }
  std::string System() const { return ReadWhole(dir_ / "dat/system.dat"); }
  fs::path dir_;
};

TEST_F(SettingsTest, SetChangesOneFieldAndCarriesTheRestAndTheGit) {
  struct Case {
    const char* key;
    const char* value;
    std::size_t offset;
    std::string bytes;
  };
  // Numbers lie low byte first: 07:30 is 450 minutes, 0x01C2, stored as C2 01, and 600 is 0x0258,
  // stored as 58 02. In the address, net 201 is C9 00 and node 329 is 49 01. A directory gets a
  // closing backslash it was not given, so the 10 characters typed become 11 and a NUL.
  const Case cases[] = {
      {"board.name", "Min Bräda", 183, std::string("Min Bräda\0"_cp437, 10)},
      {"yell.start", "07:30", 98, std::string("\xC2\x01", 2)},
      {"time.level10", "600", 92, std::string("\x58\x02", 2)},
      {"flag.closed", "on", 142, std::string("\x01\x00", 2)},
      {"dir.inbound", "C:\\MAIL\\IN", 420, std::string("C:\\MAIL\\IN\\\0", 12)},
      {"aka.1.address", "2:201/329.4", 1155, std::string("\x02\x00\xC9\x00\x49\x01\x04\x00", 8)},
      {"conf.auto3", "600", 1519, std::string("\x58\x02", 2)},
      {"colour.18", "140", 181, std::string("\x8C", 1)},
      {"log.enabled", "off", 1579, std::string("\x00", 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Read anew in each round, because the changes pile up in the same store.
    const std::string before = System();
    const SetupRun r = Kvixsetup({"set", dir_.string(), c.key, c.value});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string after = System();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(c.offset, c.bytes.size()), c.bytes);
    // Compares the bytes outside the expected field, the GIT among them, so a field that spills
    // into its neighbour is caught. The assertion ends the test at the first difference instead of
    // reporting up to 2347 of them.
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (i >= c.offset && i < c.offset + c.bytes.size()) continue;
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
    // The lock file and the file written beside the target must both be gone after a successful
    // write.
    EXPECT_FALSE(fs::exists(dir_ / "KVIX.LCK"));
    EXPECT_FALSE(fs::exists(dir_ / "dat/system.dat.new"));
  }
  const SetupRun shown = Kvixsetup({"show", dir_.string()});
  EXPECT_NE(shown.out.find("board.name = Min Bräda\n"), std::string::npos);
  EXPECT_NE(shown.out.find("aka.1.address = 2:201/329.4\n"), std::string::npos);
}

TEST_F(SettingsTest, ShowOutputAppliedBackChangesNothing) {
  const std::string before = System();
  const SetupRun shown = Kvixsetup({"show", dir_.string()});
  ASSERT_EQ(shown.code, 0);
  const fs::path file = dir_ / "settings.txt";
  // The stream is a temporary, so the file is closed and complete at the end of this statement,
  // before apply reads it. The added first line also tries a comment and a CR before the LF.
  std::ofstream(file, std::ios::binary) << "# saved settings\r\n" << shown.out;
  const SetupRun applied = Kvixsetup({"apply", dir_.string(), file.string()});
  EXPECT_EQ(applied.code, 0) << applied.err;
  EXPECT_EQ(System(), before);
}

TEST_F(SettingsTest, ABadLineInApplyWritesNothingAndNamesTheLine) {
  struct Case {
    const char* line;
    const char* says;
  };
  // 70000 does not fit 16 bits, 32 differs from the capacity of 16 this store has, the long name
  // has 37 characters, and the snowman has no code page 437 character.
  const Case cases[] = {
      {"board.colour = 3", "line 3: unknown key 'board.colour'"},
      {"time.level1 = 70000", "line 3: bad value for 'time.level1'"},
      {"flag.snoop = yes", "line 3: bad value for 'flag.snoop'"},
      {"git.capacity = 32", "line 3: 'git.capacity' is kept by the programs"},
      {"board.name", "line 3: \"key = value\" expected"},
      {"board.name = 0123456789012345678901234567890123456", "line 3: bad value for 'board.name': at most 35"},
      {"board.name = snow\xE2\x98\x83man", "line 3: bad value for 'board.name'"},
      {"conf.auto1 = 17", "line 3: bad value for 'conf.auto1'"},
  };
  const std::string before = System();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const fs::path file = dir_ / "bad.txt";
    std::ofstream(file, std::ios::binary) << "board.name = Changed\n\n" << c.line << "\nyell.end = 23:00\n";
    const SetupRun r = Kvixsetup({"apply", dir_.string(), file.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(System(), before);
  }
}

TEST_F(SettingsTest, ARunningProgramOrMaintenanceRefusesTheWrite) {
  const std::string before = System();
  for (const char* lock : {"KVIX.LCK", "maint.lck"}) {
    SCOPED_TRACE(lock);
    // Opening the stream creates the file. It stays empty and no process holds it, so its presence
    // alone must be enough for the refusal.
    std::ofstream(dir_ / lock) << "";
    const SetupRun r = Kvixsetup({"set", dir_.string(), "board.name", "X"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(lock), std::string::npos) << r.err;
    EXPECT_EQ(System(), before);
    EXPECT_TRUE(fs::exists(dir_ / lock)) << "another program's lock stays";
    // Removed so that the next round meets maint.lck alone.
    fs::remove(dir_ / lock);
  }
  EXPECT_EQ(Kvixsetup({"show", dir_.string()}).code, 0);
}

// The print command is a board option: set, shown, cleared, and refused
// when it holds what no command line should.
TEST_F(SettingsTest, ThePrintCommandIsSetShownAndCleared) {
  // The line feed pins the end of the value: without it "printer.command = " would also be found
  // in front of a command that is set.
  const auto shows = [&](const std::string& line) {
    return Kvixsetup({"show", dir_.string()}).out.find(line + "\n") != std::string::npos;
  };
  EXPECT_TRUE(shows("printer.command = "));
  ASSERT_EQ(Kvixsetup({"set", dir_.string(), "printer.command", "lp -d kontoret"}).code, 0);
  EXPECT_TRUE(shows("printer.command = lp -d kontoret"));
  // The value comes straight from the command line, so it can hold a line feed, which a line of an
  // apply file cannot.
  const SetupRun bad = Kvixsetup({"set", dir_.string(), "printer.command", "lp\n-d x"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("printer.command"), std::string::npos) << bad.err;
  EXPECT_TRUE(shows("printer.command = lp -d kontoret"));
  ASSERT_EQ(Kvixsetup({"set", dir_.string(), "printer.command", ""}).code, 0);
  EXPECT_TRUE(shows("printer.command = "));
}

// A store file the sysop kept from other eyes stays so after every command
// that replaces it, and one he opened to his group stays open to it.
TEST_F(SettingsTest, ReplacedStoreFilesKeepTheirPermissions) {
  const fs::path list = dir_ / "NODELIST.001";
  // The net number differs from call to call, so the compiled index differs too and its
  // replacement can be seen.
  const auto writeList = [&](const char* net) {
    std::ofstream(list, std::ios::binary) << "Zone,2,Zon,Town,Op,1-2-3,9600\nHost," << net
                                          << ",Net,Town,Op,1-2-3,9600\n,1,Nod,Town,Op,1-2-3,9600\n";
  };
  writeList("201");
  ASSERT_EQ(Kvixsetup({"nodelist", dir_.string(), list.string()}).code, 0);  // an index to replace
  const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  for (const fs::perms mode : {ownerOnly, ownerOnly | fs::perms::group_read}) {
    SCOPED_TRACE(static_cast<int>(mode));
    // Gives the files of the store one known mode before the steps, so the check after them can
    // demand exactly that mode.
    for (const fs::directory_entry& e : fs::directory_iterator(dir_ / "dat"))
      if (e.is_regular_file()) fs::permissions(e.path(), mode, fs::perm_options::replace);
    struct Step {
      std::vector<std::string> words;
      const char* replaces;
    };
    const std::string board = dir_.string();
    // The values differ between the two modes, because setting a value that is already there
    // changes no record and would replace no file.
    std::vector<Step> steps = {
        {{"set", board, "board.name", mode == ownerOnly ? "Egen" : "Grupp"}, "dat/system.dat"},
        {{"conf", "add", board, mode == ownerOnly ? "Egen" : "Grupp"}, "dat/confhead.dat"},
        {{"nodelist", board, list.string()}, "dat/nlidx.dat"},
    };
    for (Step& step : steps) {
      SCOPED_TRACE(step.words[0]);
      if (step.words[0] == "nodelist") writeList(mode == ownerOnly ? "202" : "203");
      const std::string before = ReadWhole(dir_ / step.replaces);
      const SetupRun r = Kvixsetup(step.words);
      ASSERT_EQ(r.code, 0) << r.err;
      EXPECT_NE(ReadWhole(dir_ / step.replaces), before);
      // Deleting the new conference again tries the replacement of names.dat by that command too.
      // The number is taken from the output of the add, as the three digits behind the 11
      // characters of "conference ".
      if (step.words[0] == "conf") {
        const std::size_t at = r.out.find("conference ");
        ASSERT_NE(at, std::string::npos) << r.out;
        const std::string number = r.out.substr(at + 11, 3);
        const std::string names = ReadWhole(dir_ / "dat/names.dat");
        ASSERT_EQ(Kvixsetup({"conf", "delete", board, number}).code, 0);
        EXPECT_NE(ReadWhole(dir_ / "dat/names.dat"), names);
      }
    }
    // Looks at the whole directory and not just the files named in the steps, since one command
    // may replace several.
    for (const fs::directory_entry& e : fs::directory_iterator(dir_ / "dat")) {
      EXPECT_FALSE(e.path().extension() == ".new") << e.path();
      if (!e.is_regular_file()) continue;
      EXPECT_EQ(fs::status(e.path()).permissions(), mode) << e.path();
    }
  }
}

TEST(KvixsetupTest, ShowRefusesAMissingOrShortStore) {
  const fs::path dir = ScratchDir();
  EXPECT_EQ(Kvixsetup({"show", dir.string()}).code, 1);
  fs::create_directories(dir / "dat");
  // 100 bytes cannot hold the record of 2283.
  std::ofstream(dir / "dat/system.dat", std::ios::binary) << std::string(100, '\0');
  const SetupRun r = Kvixsetup({"show", dir.string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("shorter"), std::string::npos);
  // An unknown command is a usage error, code 2, even where the directory exists.
  EXPECT_EQ(Kvixsetup({"frobnicate", dir.string()}).code, 2);
}

}  // namespace
}  // namespace tools

namespace tools {
namespace {

TEST(KvixsetupTest, CheckPassesAFreshStoreAndFailsACorruptedOne) {
  const fs::path dir = ScratchDir();
  ASSERT_EQ(Kvixsetup({"init", dir.string()}).code, 0);
  const SetupRun fresh = Kvixsetup({"check", dir.string()});
  EXPECT_EQ(fresh.code, 0) << fresh.err;

  // A text header file that does not match the GIT's count is a store no
  // program may trust.
  { std::ofstream(dir / "dat/msghdr.dat", std::ios::binary | std::ios::app) << std::string(231, 'x'); }
  // A second damage to the same store: the name table drops from 27684 bytes to 100. The test asks
  // for a reported problem without saying which of the two it is.
  fs::resize_file(dir / "dat/names.dat", 100);
  const SetupRun broken = Kvixsetup({"check", dir.string()});
  EXPECT_EQ(broken.code, 1);
  EXPECT_NE(broken.err.find("problem"), std::string::npos) << broken.err;
}

}  // namespace
}  // namespace tools
