// Names as the board shows them: the table entry, "(Raderad)", mailboxes,
// shortening and the number suffix that the session user's flags ask for.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kvix/board/session_view.h"
#include "kvix/text/display_name.h"
#include "kvix/text/test_cp437.h"
#include "platform/console/cp437_literal.h"

namespace kvix::text {

using namespace platform::cp437_literals;

namespace {

using testing::Utf8;

// Runs NameOf and ConfNameOf against a small name table held in the fixture, which SetUp installs
// as the process-wide name source. The session view is shared state too: the tests set its number
// flags before calling, and the fixture puts the defaults back before and after each test.
// ShortenName needs neither, so its test stands outside the fixture.
class DisplayNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    names_ = {{12, "Sara Svensson"},
              {13, std::string(35, 'x')},
              {14, "(Borttagen Person)"},
              {513, "Allmänt"_cp437},
              {700, "Ett mycket långt mötesnamn som inte får plats på en rad alls"_cp437}};
    InstallNameSource([this](std::uint16_t n) {
      // A number missing from the map gives "", which the naming code takes as a free entry; 99
      // and 600 below rely on this.
      const auto it = names_.find(n);
      return it == names_.end() ? std::string() : it->second;
    });
    board::CurrentView() = board::SessionView{};
  }
  void TearDown() override {
    // The installed lambda holds `this`, and the source outlives the fixture, so it must be
    // replaced before names_ is destroyed.
    InstallNameSource(nullptr);
    board::CurrentView() = board::SessionView{};
  }
  std::map<std::uint16_t, std::string> names_;
};

TEST(ShortenNameTest, InitialAndRestOrPlainCut) {
  struct Case {
    const char* text;
    std::size_t maximum;
    const char* expected;
  };
  // With a second word, two characters go to the initial and its blank: a maximum of 8 leaves 6
  // for "Defgh", which fits whole, while 4 leaves 2 and gives "A De".
  const Case cases[] = {
      {"Abc Defgh Ijklm", 10, "A Defgh Ij"},
      {"Abc Defgh", 9, "Abc Defgh"},  // exactly its own length: unchanged
      {"Abc Defgh", 8, "A Defgh"},
      {"Abc Defgh", 4, "A De"},
      {"Abcdefgh", 4, "Abcd"},
      {"Abc   Defgh", 6, "A Defg"},  // blanks between the words are skipped
      {"Abc Defgh", 0, "Abc Defgh"},
      {"Abc ", 2, "Ab"},        // trailing blanks: no second word
      {"Abc Defgh", 2, "A "},   // never longer than the maximum
      {"Abc Defgh", 1, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + std::to_string(c.maximum));
    EXPECT_EQ(ShortenName(c.text, c.maximum), c.expected);
  }
}

TEST_F(DisplayNameTest, UserNames) {
  board::CurrentView().showUserNumbers = true;
  struct Case {
    std::uint16_t user;
    std::size_t maximum;
    bool numbered;
    std::string fallback;
    std::string expected;
  };
  // The maximum bounds the name alone: "S Svenss" fills its 8 characters and " #12" comes on top.
  // Entry 14 keeps its number because only an empty entry counts as free, whatever the text looks
  // like.
  const Case cases[] = {
      {12, 0, false, "", "Sara Svensson"},
      {12, 0, true, "", "Sara Svensson #12"},
      {12, 8, true, "", "S Svenss #12"},
      {13, 0, true, "", std::string(35, 'x') + " #13"},
      {99, 0, true, "", "(Raderad)"},  // free: never a number
      {14, 0, true, "", "(Borttagen Person) #14"},
      {0, 0, true, "Kalle Anka", "Kalle Anka"},
      {0, 0, true, std::string(60, 'y'), std::string(41, 'y')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(NameOf(c.user, c.maximum, c.numbered, c.fallback), c.expected);
  }
  board::CurrentView().showUserNumbers = false;
  EXPECT_EQ(NameOf(12, 0, true, ""), "Sara Svensson");
}

TEST_F(DisplayNameTest, ConferenceNames) {
  struct Case {
    std::uint16_t viewer, conference;
    std::size_t maximum;
    bool numbered, showNumbers;
    const char* expected;
  };
  // Unlike a free user, conference 0 does get its number. Entry 700 is cut at 41 characters
  // without a maximum; with 12 it keeps the initial, a blank and ten more.
  const Case cases[] = {
      {12, 12, 0, true, true, "Brevlådan #12"},
      {12, 12, 0, true, false, "Brevlådan"},
      {13, 12, 0, false, true, "Brev för Sara Svensson"},
      {13, 99, 0, false, false, "Brev för "},
      {12, 0, 0, true, true, "(Raderad) #0"},
      {12, 513, 0, true, true, "Allmänt #513"},
      {12, 600, 0, false, false, "(Raderad)"},
      {12, 700, 0, false, false, "Ett mycket långt mötesnamn som inte får p"},
      {12, 700, 12, false, false, "E mycket lån"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    board::CurrentView().showConfNumbers = c.showNumbers;
    EXPECT_EQ(Utf8(ConfNameOf(c.viewer, c.conference, c.maximum, c.numbered)), c.expected);
  }
}

}  // namespace
}  // namespace kvix::text
