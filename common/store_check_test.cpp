// The consistency check on a store built by the record routines themselves,
// which it must find clean, and on copies of it damaged one fault at a time.
#include "common/store_check.h"

#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "common/store_test_fixture.h"
#include "platform/console/cp437_literal.h"

namespace common {

using namespace platform::cp437_literals;

namespace {

// Adds to the shared store fixture a builder for a store that must pass and a way to overwrite
// bytes on disk. The tests let the record routines write the files first and damage them
// afterwards, so a complaint can only come from the damage.
class StoreCheckTest : public StoreTest {
 protected:
  // A store with everything past its first block: 20 texts in one
  // conference (interleaved with a neighbour's), a text with 7 receivers,
  // one with 12 comments, a rights list of 9 entries.
  void Build() {
    for (std::uint16_t u = 1; u <= 3; ++u) MakeUser(u, "Användare "_cp437 + std::to_string(u));
    MakeConference(513, "Kaffe");
    MakeConference(514, "Te");
    MakeConference(515, "Saft");
    MakeConference(516, "Vatten");
    // CheckStore accepts conference receivers from 513 up to `TopConf`, so the record must cover
    // 516 before texts name it.
    system.TopConf = 516;
    system.ConfCount = 4;
    for (int i = 0; i < 20; ++i) {
      ASSERT_NE(Write({513}), 0u);
      if (i % 4 == 0) {
        ASSERT_NE(Write({514, 2}), 0u);
      }
    }
    ASSERT_NE(Write({1, 0x8000 | 2, 0x4000 | 3, 513, 514, 515, 516}), 0u);
    for (int i = 0; i < 12; ++i) ASSERT_NE(Write({514}, "Svar\r", 0), 0u);
    // Loaded after the last Write, so the record saved back below already includes the list those
    // texts built.
    ConferenceRecord c = Load(514);
    for (std::uint16_t u = 1; u <= 9; ++u) confs.ucChangeRights(u, 1, c);
    confs.ucSaveConf(514, c, true);
    // CheckStore reads files, not this object's memory: until `system` and `git` are saved, the
    // disk does not hold their new counts and numbers.
    texts.CloseTextFiles();
    SaveSystem(system, &git);
    texts.OpenTextFiles();
  }

  void Patch(const std::filesystem::path& file, std::size_t at, std::vector<std::uint8_t> bytes) {
    // Opening for both reading and writing keeps the rest of the file; `out` alone would truncate
    // it. The destructor closes the stream, so the bytes are in the file when Patch returns.
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>(at));
    for (std::uint8_t b : bytes) f.put(static_cast<char>(b));
  }
};

TEST_F(StoreCheckTest, AStoreBuiltByTheRecordRoutinesIsConsistent) {
  Build();
  // 20 texts to 513, 5 to 514 and user 2 (i = 0, 4, 8, 12, 16), 1 with seven receivers and 12
  // comments make 38.
  EXPECT_EQ(system.TextCount, 38);
  EXPECT_NE(Load(513).TextListPos, 513u * 32);  // moved at least once
  EXPECT_EQ(CheckStore(dir_), std::vector<std::string>{});
}

TEST_F(StoreCheckTest, DeliberateDamageIsFound) {
  Build();
  // Text 0 is the first record of the file, so no seek is needed. It is the parent of all 12
  // comments.
  const TextHeader commented = DecodeTextHeader([] {
    TextHeaderBytes b{};
    std::ifstream in("dat/msghdr.dat", std::ios::binary);
    in.read(reinterpret_cast<char*>(b.data()), b.size());
    return b;
  }());
  ASSERT_EQ(commented.RplCount, 12);
  // The list starts 0, 2, because text 1 went to 514. Zeroing its second entry gives 0, 0, which
  // is no longer strictly ascending.
  const std::uint32_t list513 = Load(513).TextListPos;

  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> damage;
    std::string expected;  // a part of one of the complaints
  };
  // Offsets are record number times record size plus the field's place, with values low byte
  // first: {0x10, 0x02} is 0x0210 = 528, above `TopConf` 516.
  const std::vector<Case> cases = {
      {"GIT entry of text 3", [&](auto& d) { Patch(d / "dat/system.dat", 2283 + 4 * 3, {99, 0}); },
       "text 3: GIT number 99"},
      {"deleted in the GIT only", [&](auto& d) { Patch(d / "dat/system.dat", 2283 + 4 * 5 + 3, {0x80}); },
       "text 5: GIT and header disagree"},
      {"receiver count 0", [&](auto& d) { Patch(d / "dat/msghdr.dat", 7 * 231 + 42, {0, 0}); },
       "text 7: receiver count 0"},
      {"receiver out of range", [&](auto& d) { Patch(d / "dat/msghdr.dat", 7 * 231 + 48, {0x10, 0x02}); },
       "text 7: receiver 528 out of range"},
      {"comment in the future", [&](auto& d) { Patch(d / "dat/msghdr.dat", 0 * 231 + 58, {200, 0}); },
       "text 0: comment 200 out of range"},
      {"comment spill cut", [&](auto& d) {
         // Leaves room for just two of the two-byte comment numbers in the spill.
         std::filesystem::resize_file(d / "dat/spillrpl.dat", commented.RplSpillPos + 4);
       }, "text 0: comment spill beyond"},
      {"lists sharing room", [&](auto& d) {
         Patch(d / "dat/confhead.dat", 514 * 235 + 16,
               {std::uint8_t(list513), std::uint8_t(list513 >> 8), std::uint8_t(list513 >> 16), 0});
       }, "overlaps"},
      {"list not ascending", [&](auto& d) { Patch(d / "dat/confmsg.dat", list513 + 2, {0, 0}); },
       "conference 513: text list not ascending at 1"},
      {"name says deleted", [&](auto& d) { Patch(d / "dat/names.dat", 514 * 36, {'('}); },
       "conference 514: not erased but its name is not in use"},
      {"body file lost", [&](auto& d) { std::filesystem::remove(d / "dat/msgtxt.dat"); },
       "dat/msgtxt.dat: missing"},
      {"export mark past the end", [&](auto& d) {
         // The list has 21 entries, so 22 is the smallest mark that must be refused.
         const auto past = static_cast<std::uint16_t>(Load(513).ConfTexts + 1);
         Patch(d / "dat/confhead.dat", 513 * 235 + 104, {std::uint8_t(past), std::uint8_t(past >> 8)});
       }, "conference 513: ExportMark beyond the list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path copy = dir_ / "copy";
    // Each case starts from a fresh copy, so faults do not add up.
    std::filesystem::remove_all(copy);
    std::filesystem::create_directories(copy);
    std::filesystem::copy(dir_ / "dat", copy / "dat", std::filesystem::copy_options::recursive);
    c.damage(copy);
    const std::vector<std::string> problems = CheckStore(copy);
    ASSERT_FALSE(problems.empty());
    // One fault may cause several complaints, in no assumed order, so any match will do.
    const bool named = std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
      return p.find(c.expected) != std::string::npos;
    });
    EXPECT_TRUE(named) << problems.front();
  }

  // A finished export scan leaves the mark at the list's length.
  const auto length = Load(513).ConfTexts;
  // Patches the original store, which is why it comes after the loop that copies it.
  Patch(dir_ / "dat/confhead.dat", 513 * 235 + 104, {std::uint8_t(length), std::uint8_t(length >> 8)});
  EXPECT_EQ(CheckStore(dir_), std::vector<std::string>{});
}

}  // namespace
}  // namespace common
