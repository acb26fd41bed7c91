// The conference keys of kvixsetup beside the echo keys: each shown as set,
// a bad value refused with nothing written, a new name in the name table, and
// a default refused while the rights list would break the rule the board
// keeps for it. Stores are made by kvixsetup init; the rights entry
// comes from the store's own rights routine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/conference_store.h"
#include "common/name_table.h"
#include "tools/setup_test_support.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using setup_test::Kvixsetup;
using setup_test::ReadWhole;

fs::path FreshStore(const std::string& name) {
  const fs::path dir = fs::path(testing::TempDir()) / ("conf_settings_" + name);
  fs::remove_all(dir);
  EXPECT_EQ(Kvixsetup({"init", dir.string()}).code, 0);
  return dir;
}

// User 1 gets `rights` in conference 513's rights list.
void GiveRights(const fs::path& dir, std::uint8_t rights) {
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  common::NameTable names = common::NameTable::Load();
  common::ConferenceStore confs(names);
  common::ConferenceRecord c;
  ASSERT_EQ(confs.LoadConf(513, c, common::kConfRightsList), 0);
  confs.ucChangeRights(1, rights, c);
  confs.ucSaveConf(513, c, true);
  fs::current_path(home);
}

TEST(ConferenceSettingsTest, EachKeyIsShownAsSetAndBadValuesWriteNothing) {
  struct Case {
    const char* key;
    const char* value;
    bool accepted;
  };
  const Case cases[] = {
      {"conf.513.level", "5", true},          {"conf.513.level", "11", false},
      {"conf.513.max_texts", "16000", true},  {"conf.513.max_texts", "16001", false},
      {"conf.513.text_life", "365", true},    {"conf.513.conf_life", "366", false},
      {"conf.513.comment_link", "514", true}, {"conf.513.comment_link", "513", false},
      {"conf.513.comment_link", "600", false}, {"conf.513.default_rights", "read-only", true},
      {"conf.513.default_rights", "some", false}, {"conf.513.creator", "2", false},       {"conf.513.name", "Kafferummet", true},
      {"conf.513.name", "Nyheter", false},    {"conf.513.name", "(Borta)", false},
      {"conf.600.level", "3", false},         {"conf.513.colour", "3", false},
  };
  const fs::path dir = FreshStore("keys");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    const std::string heads = ReadWhole(dir / "dat/confhead.dat");
    const std::string names = ReadWhole(dir / "dat/names.dat");
    const auto r = Kvixsetup({"set", dir.string(), c.key, c.value});
    EXPECT_EQ(r.code, c.accepted ? 0 : 1) << r.err;
    const std::string shown = Kvixsetup({"show", dir.string()}).out;
    const bool seen = shown.find(std::string(c.key) + " = " + c.value + "\n") != std::string::npos;
    EXPECT_EQ(seen, c.accepted) << shown;
    if (!c.accepted) {
      EXPECT_EQ(ReadWhole(dir / "dat/confhead.dat"), heads);
      EXPECT_EQ(ReadWhole(dir / "dat/names.dat"), names);
    }
  }
  const std::string names = ReadWhole(dir / "dat/names.dat");
  EXPECT_EQ(common::NameTable::FromBytes(std::as_bytes(std::span(names))).Name(513), "Kafferummet");
  EXPECT_EQ(Kvixsetup({"check", dir.string()}).code, 0);
}

TEST(ConferenceSettingsTest, ADefaultThatARightsEntryEqualsIsRefused) {
  const fs::path dir = FreshStore("rights");
  GiveRights(dir, common::kRightsReadOnly);
  auto r = Kvixsetup({"set", dir.string(), "conf.513.default_rights", "read-only"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("user 1 has these rights"), std::string::npos) << r.err;
  EXPECT_EQ(Kvixsetup({"set", dir.string(), "conf.513.default_rights", "closed"}).code, 0);
  EXPECT_EQ(Kvixsetup({"check", dir.string()}).code, 0);
}

}  // namespace
}  // namespace tools
