// kvixsetup's FidoNet and echo keys on real store directories: every key
// pinned to its bytes in "dat/fido.dat", "dat/passthru.dat" and
// "dat/confhead.dat", the password mask, show output applied back, and
// refused lines that leave every file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>

#include "tools/setup_command.h"
#include "tools/setup_test_support.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

using setup_test::Kvixsetup;
using setup_test::SetupRun;
using setup_test::ReadWhole;

// Runs kvixsetup commands in-process against a real store directory and judges them by the bytes
// they leave on disk, plus exit codes and messages. A fixture builds the store afresh for each
// test, and the tests then send single keys through "set" or whole texts through "apply".
// Snapshots of four data files, taken before and after a command, show both the wanted change and
// any stray one. The store on disk is the only state that passes from one command to the next, so
// within a test the order of the commands matters.
constexpr const char* kFiles[] = {"dat/system.dat", "dat/fido.dat", "dat/passthru.dat", "dat/confhead.dat"};
// Conference N starts at byte N * 235, with no header before conference 0. Field offsets are added
// to that: the tag of 513 lies at 120555 + 154 = 120709.
constexpr std::size_t kConf513 = 513 * 235;  // 120555
// Byte 142 is the low byte of the flag word, so 0002h is tested as bit 0x02 of this one byte.
constexpr std::size_t kSysFlags = 142;

// A fresh store with two own addresses, two archivers, two links, one
// pass-through area and conference 513 made an echo conference.
class EchoSetupTest : public testing::Test {
 protected:
  // The directory is named after the running test, which keeps the tests apart. Nothing removes it
  // afterwards, so leftovers of an earlier run have to go before "init". A failed ASSERT here
  // makes GoogleTest skip the test body, so no test runs on a half-built store.
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::path(testing::TempDir()) / (std::string("echo_setup_") + info->name());
    fs::remove_all(dir_);
    ASSERT_EQ(Kvixsetup({"init", dir_.string(), "--git-capacity", "16"}).code, 0);
    // Two of the archivers a new store has, renamed, and both links packing
    // with the first (a new link would pack with the one named ZIP).
    const SetupRun r = Apply(
        "aka.count = 2\naka.1.address = 2:201/329\naka.2.address = 2:201/330\n"
        "fido.archiver.count = 2\nfido.archiver.1.name = ARC\nfido.archiver.2.name = ZIP\n"
        "fido.link.1.address = 2:201/200\nfido.link.2.address = 2:201/300\n"
        "fido.link.1.archiver = 1\nfido.link.2.archiver = 1\n"
        "conf.513.echo.type = ECHO\nconf.513.echo.tag = SWE.TEST\n"
        "passthru.1.tag = FIDO.PASS\n"
        "flag.rebuild_areas = off\n");
    ASSERT_EQ(r.code, 0) << r.err;
  }
  // Goes through a file because "apply" takes a path. The stream is a temporary that closes at the
  // end of its statement, so the text is on disk before the command reads it. "settings.txt" lies
  // inside the store but is not in kFiles, so rewriting it does not disturb the snapshots.
  SetupRun Apply(const std::string& text) {
    const fs::path file = dir_ / "settings.txt";
    std::ofstream(file, std::ios::binary) << text;
    return Kvixsetup({"apply", dir_.string(), file.string()});
  }
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> m;
    // A missing file gets a marker text rather than an empty string, so that a command which
    // creates an empty file still makes the snapshots differ.
    for (const char* f : kFiles) m[f] = fs::exists(dir_ / f) ? ReadWhole(dir_ / f) : "(missing)";
    return m;
  }
  fs::path dir_;
};

// Takes numbers instead of a string literal because the expected bytes contain zeros, at which a C
// string would end. Values from 0 to 255 fit; 0xFF becomes the char with that bit pattern.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}
// The width counts the padding too. A text longer than the width would be cut without notice, so
// callers pass one that fits: "SECRET" in 9 bytes is six letters and three NULs.
std::string Text(const char* s, std::size_t width) {  // NUL-padded field
  std::string t(s);
  t.resize(width, '\0');
  return t;
}

TEST_F(EchoSetupTest, EachKeyLandsAtItsOffsetAndChangesNothingElse) {
  // fido.dat with 2 links and 2 archivers: links at 8 and 98, archiver count
  // at 188, archivers at 190 and 391, options at 592-598, open inbound at 599.
  struct Place {
    // Counted from the start of the file. Numbers are stored low byte first: node 329 is 0x149 and
    // is expected as 49 01, and fakenet 1000 is 0x3E8, expected as E8 03.
    std::size_t offset;
    std::string bytes;
  };
  struct Case {
    const char* key;
    const char* value;
    const char* file;
    std::vector<Place> places;
    bool rebuild;  // SysFlags 0002h set in system.dat
  };
  // The cases build on each other and cannot be reordered freely. The first moves link 2 to
  // 2:201/329.4, the name by which the distribution cases later find it. The flag byte at +121
  // goes from 0x02 to 0x06 to 0x0E as bits are added. Bases differ as well: archiver 2 and own
  // address 2 are stored as 1, while link 2 in a distribution list is stored as 2.
  const Case cases[] = {
      {"fido.link.2.address", "2:201/329.4", "dat/fido.dat", {{98, Bytes({2, 0, 0xC9, 0, 0x49, 1, 4, 0})}}, true},
      {"fido.link.2.password", "SECRET", "dat/fido.dat", {{110, Text("SECRET", 9)}}, false},
      {"fido.link.2.archiver", "2", "dat/fido.dat", {{119, Bytes({1})}}, false},
      {"fido.link.2.fakenet", "1000", "dat/fido.dat", {{121, Bytes({0xE8, 0x03})}}, false},
      {"fido.archiver.2.signature_offset", "-2", "dat/fido.dat", {{391, Bytes({0xFE, 0xFF, 0xFF, 0xFF})}}, false},
      {"fido.archiver.2.name", "PKZIP", "dat/fido.dat", {{395, Text("PKZIP", 14)}}, false},
      {"fido.archiver.2.signature", "504B0304", "dat/fido.dat", {{409, Text("504b0304", 21)}}, false},
      {"fido.archiver.2.pack", "zip -j %a %f", "dat/fido.dat", {{430, Text("zip -j %a %f", 81)}}, false},
      {"fido.archiver.2.unpack", "unzip -o %a", "dat/fido.dat", {{511, Text("unzip -o %a", 81)}}, false},
      {"fido.option.swap", "on", "dat/fido.dat", {{592, Bytes({1})}}, false},
      {"fido.option.keep_bad", "on", "dat/fido.dat", {{593, Bytes({1})}}, false},
      {"fido.option.sysop_netmail", "on", "dat/fido.dat", {{594, Bytes({1})}}, false},
      {"fido.option.rescan_semaphores", "on", "dat/fido.dat", {{595, Bytes({1})}}, false},
      {"fido.option.bounce", "on", "dat/fido.dat", {{598, Bytes({1})}}, false},
      {"fido.option.open_inbound", "on", "dat/fido.dat", {{599, Bytes({1})}}, false},
      {"fido.option.open_inbound", "off", "dat/fido.dat", {{599, Bytes({0})}}, false},
      {"passthru.1.distribution", "2:201/329.4, 2:201/200", "dat/passthru.dat", {{2, Bytes({2, 0, 1, 0})}}, true},
      {"passthru.1.address", "2:201/330", "dat/passthru.dat", {{36, Bytes({1})}}, true},
      {"passthru.1.tag", "FIDO.OTHER", "dat/passthru.dat", {{37, Text("FIDO.OTHER", 65)}}, true},
      {"conf.513.echo.tag", "SWE.ANNAT", "dat/confhead.dat", {{kConf513 + 154, Text("SWE.ANNAT", 81)}}, true},
      {"conf.513.echo.distribution", "2:201/329.4 2:201/200", "dat/confhead.dat",
       {{kConf513 + 102, Bytes({2, 0})}, {kConf513 + 122, Bytes({1, 0})}}, true},
      {"conf.513.echo.charset", "ISO Latin", "dat/confhead.dat", {{kConf513 + 114, Bytes({2})}}, true},
      {"conf.513.echo.origin", "3", "dat/confhead.dat", {{kConf513 + 115, Bytes({3})}}, true},
      {"conf.513.echo.address", "2:201/330", "dat/confhead.dat", {{kConf513 + 116, Bytes({1})}}, true},
      {"conf.513.echo.convert_7bit", "off", "dat/confhead.dat", {{kConf513 + 121, Bytes({0x02})}}, true},
      {"conf.513.echo.strip_tearline", "on", "dat/confhead.dat", {{kConf513 + 121, Bytes({0x06})}}, true},
      {"conf.513.echo.sot_eot", "on", "dat/confhead.dat", {{kConf513 + 121, Bytes({0x0E})}}, true},
      // Back to local: tag, list, origin and the tear line and SOT/EOT flags go.
      {"conf.513.echo.type", "Lokalt", "dat/confhead.dat",
       {{kConf513 + 117, Bytes({0})}, {kConf513 + 154, Text("", 81)}, {kConf513 + 102, Bytes({0, 0})},
        {kConf513 + 115, Bytes({0})}, {kConf513 + 121, Bytes({0x02})}},
       true},
      {"conf.514.echo.type", "Int. ECHO", "dat/confhead.dat", {{514 * 235 + 117, Bytes({3})}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    // Clears the flag in a run of its own before the snapshot. Otherwise the flag set by an
    // earlier case would still be there, and a case that fails to set it would pass.
    ASSERT_EQ(Kvixsetup({"set", dir_.string(), "flag.rebuild_areas", "off"}).code, 0);
    const auto before = Files();
    const SetupRun r = Kvixsetup({"set", dir_.string(), c.key, c.value});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto after = Files();
    for (const char* f : kFiles) {
      SCOPED_TRACE(f);
      // The expected file is the old one with the listed places patched in, so a changed byte
      // outside them fails the test too.
      std::string expected = before.at(f);
      if (std::string(f) == c.file) {
        // Bytes not listed must stay, even within the same setting. When 513 turns local, only the
        // first list entry at +102 is expected to become zero; the second, at +122, keeps the 1
        // from the earlier distribution case.
        for (const Place& p : c.places) {
          // A key may write past the old end, and the file then grows with zeros up to that place.
          // A "dat/fido.dat" of 599 bytes becomes 600 when open_inbound is written at 599. Turning
          // it off again expects a 0 there, not a shorter file.
          if (expected.size() < p.offset + p.bytes.size()) expected.resize(p.offset + p.bytes.size(), '\0');
          expected.replace(p.offset, p.bytes.size(), p.bytes);
        }
      }
      if (std::string(f) == "dat/system.dat" && c.rebuild) expected[kSysFlags] |= 0x02;
      // The sizes must agree first, since the loop below indexes both strings by the expected
      // length.
      ASSERT_EQ(after.at(f).size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(after.at(f)[i], expected[i]) << "byte " << i;
    }
    // A finished command leaves neither a ".new" file nor the lock file "KVIX.LCK" behind.
    for (const char* f : kFiles) EXPECT_FALSE(fs::exists(dir_ / (std::string(f) + ".new")));
    EXPECT_FALSE(fs::exists(dir_ / "KVIX.LCK"));
  }
  // Shown once after the loop, so the lines reflect the sum of all cases. The signature typed as
  // 504B0304 comes back in lower case, as it is stored.
  const SetupRun shown = Kvixsetup({"show", dir_.string()});
  for (const char* line : {"fido.link.2.address = 2:201/329.4\n", "fido.archiver.2.signature = 504b0304\n",
                           "fido.archiver.2.signature_offset = -2\n", "passthru.1.distribution = 2:201/329.4 2:201/200\n",
                           "conf.513.echo.type = Lokalt\n", "conf.514.echo.type = Int. ECHO\n",
                           "conf.514.echo.charset = ASCII\n"})
    EXPECT_NE(shown.out.find(line), std::string::npos) << line;
  EXPECT_EQ(shown.out.find("conf.513.echo.tag"), std::string::npos) << "a local conference shows its type only";
}

TEST_F(EchoSetupTest, ThePasswordIsNeverShownAndTheMaskKeepsIt) {
  ASSERT_EQ(Kvixsetup({"set", dir_.string(), "fido.link.1.password", "Hemlig1"}).code, 0);
  const std::string stored = ReadWhole(dir_ / "dat/fido.dat");
  // Link 1 starts at 8 and its password 12 bytes in, so bytes 20 to 28 are compared: seven letters
  // and two NULs.
  ASSERT_EQ(stored.substr(8 + 12, 9), Text("Hemlig1", 9));
  // Only its owner may read the file that holds the passwords.
  const auto perms = fs::status(dir_ / "dat/fido.dat").permissions();
  EXPECT_EQ(perms & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);

  const SetupRun shown = Kvixsetup({"show", dir_.string()});
  EXPECT_EQ(shown.out.find("Hemlig1"), std::string::npos);
  EXPECT_NE(shown.out.find("fido.link.1.password = ********\n"), std::string::npos);
  // A link without a password shows an empty value, not the mask, so the output tells the two
  // apart and can be applied back.
  EXPECT_NE(shown.out.find("fido.link.2.password = \n"), std::string::npos);

  // The mask keeps the password; a refused line never echoes the one typed.
  ASSERT_EQ(Kvixsetup({"set", dir_.string(), "fido.link.1.password", "********"}).code, 0);
  EXPECT_EQ(ReadWhole(dir_ / "dat/fido.dat"), stored);
  // Nine characters are one too many: the field has 9 bytes and the last is kept for the NUL.
  const SetupRun tooLong = Kvixsetup({"set", dir_.string(), "fido.link.1.password", "Hemlig123"});
  EXPECT_EQ(tooLong.code, 1);
  EXPECT_EQ(tooLong.err.find("Hemlig123"), std::string::npos) << tooLong.err;
  // The mask means "keep what is stored", so it is refused for a link that has no password to
  // keep.
  const SetupRun maskOnNone = Kvixsetup({"set", dir_.string(), "fido.link.2.password", "********"});
  EXPECT_EQ(maskOnNone.code, 1);
  // An empty value takes the password away.
  ASSERT_EQ(Kvixsetup({"set", dir_.string(), "fido.link.1.password", ""}).code, 0);
  EXPECT_EQ(ReadWhole(dir_ / "dat/fido.dat").substr(8 + 12, 9), std::string(9, '\0'));
}

TEST_F(EchoSetupTest, ShowOutputAppliedBackChangesNothing) {
  ASSERT_EQ(Apply("fido.link.1.password = PW\nconf.513.echo.distribution = 2:201/200 2:201/300\n"
                  "passthru.1.distribution = 2:201/300\nflag.rebuild_areas = off\n")
                .code,
            0);
  // A list entry that names no link any more is shown, and kept, as it is.
  ASSERT_EQ(Apply("fido.link.2.address = none\nflag.rebuild_areas = off\n").code, 0);
  const auto before = Files();
  const SetupRun shown = Kvixsetup({"show", dir_.string()});
  ASSERT_EQ(shown.code, 0);
  // Link 2 lost its address above, so its entry can no longer be written as one. It is printed as
  // "#1", and "apply" has to accept that form for the round trip to work.
  EXPECT_NE(shown.out.find("conf.513.echo.distribution = 2:201/200 #1\n"), std::string::npos) << shown.out;
  const SetupRun applied = Apply(shown.out);
  ASSERT_EQ(applied.code, 0) << applied.err;
  // Covers the masked password as well: the output holds asterisks, yet "PW" must still be in
  // "dat/fido.dat" afterwards.
  EXPECT_EQ(Files(), before);
}

TEST_F(EchoSetupTest, ABadLineWritesNothingAndNamesTheLine) {
  ASSERT_EQ(Apply("conf.514.echo.type = ECHO\nconf.514.echo.tag = SWE.OTHER\n").code, 0);
  struct Case {
    std::string line;
    const char* says;
  };
  // Several cases lean on the store's contents. Tags collide with conference 514 (set just above),
  // conference 513 or pass-through area 1; archiver 3 is refused because there are two. Others sit
  // just past a limit: node 70000 does not fit in 16 bits, and a 14-letter archiver name leaves no
  // room for the NUL in its 14-byte field.
  const Case cases[] = {
      {"fido.link.1.address = 2:201", "line 3: bad value for 'fido.link.1.address'"},
      {"fido.link.1.address = 2:201/70000", "line 3: bad value for 'fido.link.1.address'"},
      {"fido.link.1.address = 0:201/5", "line 3: bad value for 'fido.link.1.address'"},
      {"fido.link.1.address = 2:201/300", "already link 2"},
      {"fido.link.4.address = 2:201/400", "line 3: unknown key 'fido.link.4.address'"},
      {"fido.link.1.pasword = x", "line 3: unknown key"},
      {"fido.link.1.password = a b", "printable ASCII without blanks"},
      {"fido.link.1.archiver = 3", "line 3: bad value for 'fido.link.1.archiver'"},
      {"fido.link.count = 1", "link 2 is in use"},
      {"fido.archiver.1.signature = 504", "two hexadecimal digits per byte"},
      {"fido.archiver.1.name = ABCDEFGHIJKLMN", "at most 13 characters"},
      {"fido.option.bounce = yes", "on or off is required"},
      {"conf.513.echo.distribution = 2:201/999", "2:201/999 is not a link"},
      {"conf.513.echo.distribution = 2:201/200 2:201/200", "listed twice"},
      {"conf.513.echo.tag = " + std::string(65, 'T'), "at most 64 characters"},
      {"conf.513.echo.tag = SWE TEST", "one word of printable ASCII"},
      {"conf.513.echo.tag = SWE.OTHER", "already used by conference 514"},
      {"conf.513.echo.tag = FIDO.PASS", "already used by pass-through area 1"},
      {"conf.513.echo.address = 3:1/1", "is not one of the own addresses"},
      {"conf.513.echo.charset = Macintosh", "ASCII, IBM or ISO Latin is required"},
      {"conf.513.echo.origin = 10", "line 3: bad value for 'conf.513.echo.origin'"},
      {"conf.515.echo.type = ECHO", "conference 515 does not exist"},
      {"conf.513.echo.type = Echo", "Lokalt, Anonymt, ECHO or Int. ECHO is required"},
      {"passthru.3.tag = X", "line 3: unknown key 'passthru.3.tag'"},
      {"passthru.1.tag = SWE.TEST", "already used by conference 513"},
  };
  const auto before = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The bad line is third because the blank line counts. Valid changes stand before and after
    // it, so the unchanged snapshot proves that the line already accepted was dropped as well.
    const SetupRun r = Apply("conf.513.echo.origin = 1\n\n" + c.line + "\nfido.option.swap = on\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("line 3: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(Files(), before);
    // A refused run must release the lock too, or the next case could not start from a free store.
    EXPECT_FALSE(fs::exists(dir_ / "KVIX.LCK"));
  }
  // Making conference 514 local, then using its old tag in the same apply, is fine.
  const SetupRun swapped = Apply("conf.514.echo.type = Lokalt\nconf.513.echo.tag = SWE.OTHER\n");
  // This works because lines take effect in order on the image: 514 has given up SWE.OTHER by the
  // time the tag check for 513 runs.
  EXPECT_EQ(swapped.code, 0) << swapped.err;
}

}  // namespace
}  // namespace tools
