// kvix/reading/text_search_test.cpp: "textsök" over a store of thousands of
// texts built through the store routines: the word in bodies only, the
// limits on dates (a text from 1999 and one from 2024), author and subject,
// case through the case table, the texts a search never finds, and a search
// the caller interrupts; the two-digit years of the dates.
#include "kvix/reading/text_search.h"

#include <gtest/gtest.h>

#include <set>

#include "kvix/board/session_start.h"
#include "kvix/reading/listing_test_support.h"
#include "kvix/reading/search_date.h"
#include "kvix/reading/text_search_scan.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;
using testing::NewText;
using testing::Shows;

constexpr std::uint16_t kAllmant = 513;
constexpr std::uint16_t kHemligt = 514;
constexpr std::uint16_t kOther = 3;
constexpr std::uint16_t kStoreTexts = 3000;

TEST(SearchDayTest, TwoDigitYearsBelowFiftyAreThisCentury) {
  struct Case {
    const char* typed;
    std::optional<SearchDay> day;
  };
  const Case cases[] = {
      {"99-12-31", SearchDay{1999, 12, 31}}, {"24-03-05", SearchDay{2024, 3, 5}}, {"49-1-1", SearchDay{2049, 1, 1}},
      {"69-12-31", SearchDay{1969, 12, 31}},   {" 00-02-29 ", SearchDay{2000, 2, 29}}, {"01-02-29", std::nullopt},
      {"24-13-01", std::nullopt},            {"24-00-10", std::nullopt},           {"24-04-31", std::nullopt},
      {"2024-03-05", std::nullopt},          {"24/03/05", std::nullopt},           {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(ParseSearchDay(c.typed), c.day);
  }
  EXPECT_EQ(SearchDayText({2024, 3, 5}), "24-03-05");
}

class TextSearchTest : public testing::ListingTest {
 protected:
  void SetUp() override {
    ListingTest::SetUp();
    // Room for thousands of texts; the users' bitmaps keep their smaller size,
    // which the search never reads.
    board::BoardData& b = board::Board();
    b.system.record.GitCapacity = kStoreTexts + 10;
    b.system.git = common::Git(b.system.record.GitCapacity);
    MakeUser(kOther, "Ola Olsson");
    MakeConference(kAllmant, "Allmänt"_cp437, common::kRightsOpen, 1);
    MakeConference(kHemligt, "Hemligt", common::kRightsClosed, 1);
    FillStore();
    LogInAs(kUser, 5, {kAllmant});
    SessionSearchCriteria() = SearchCriteria{};  // nothing of an earlier test's session
  }

  static std::uint32_t Noon(SearchDay day) { return *StartOfDay(day) + 12 * 3600; }

  void FillStore() {
    for (std::uint16_t i = 0; i < kStoreTexts; ++i) {
      NewText t;
      t.author = kUser;
      t.receivers = {kAllmant};
      t.subject = "Fyllnad";
      t.body = "Inget att se i text " + std::to_string(i) + ".\r";
      t.written = Noon({2010, 1, 1});
      Special(i, t);
      WriteText(t);
    }
    common::TextHeader h;
    ASSERT_TRUE(board::BoardTexts().mGetHeader(kDeleted, h, common::kTextHeader));
    h.TextFlags |= common::kTextDeleted;
    board::BoardTexts().PutHeader(kDeleted, h);
    board::Board().system.git.MarkDeleted(kDeleted);
  }

  static constexpr std::uint16_t kNew = 150, kSubjectOnly = 1500, kOld = 2100, kSwedish = 2500, kHuge = 2800,
                                 kDeleted = 2950, kClosed = 2960, kEarly = 10;

  static void Special(std::uint16_t i, NewText& t) {
    switch (i) {
      case kEarly: t.body = "Ett avbrott tidigt.\r"; break;
      case kNew:
        t.author = kOther;
        t.subject = "Energi";
        t.body = "Om Vattenkraft i norr.\r";
        t.written = Noon({2024, 3, 5});
        break;
      case kSubjectOnly: t.subject = "vattenkraft"; break;
      case kOld:
        t.subject = "Gammalt";
        t.body = "Redan 1999: VATTENKRAFT!\rOch ett avbrott.\r";
        t.written = Noon({1999, 6, 1});
        break;
      case kSwedish: t.body = "Plocka blåbär i skogen.\r"_cp437; break;
      case kHuge: t.body = "vattenkraft " + std::string(32000, 'x'); break;
      case kDeleted: t.body = "vattenkraft\r"; break;
      case kClosed:
        t.author = kOther;
        t.receivers = {kHemligt};
        t.body = "vattenkraft\r";
        break;
      default: break;
    }
  }

  std::set<std::uint16_t> Hits(const SearchCriteria& c) {
    std::set<std::uint16_t> hits;
    SearchCallbacks callbacks;
    callbacks.hit = [&hits](std::uint16_t index) {
      hits.insert(index);
      return true;
    };
    const SearchTotals t = ScanTexts(c, callbacks);
    EXPECT_EQ(t.visited, kStoreTexts);
    EXPECT_EQ(t.hits, hits.size());
    return hits;
  }
};

TEST_F(TextSearchTest, EachLimitNarrowsTheHitsAndOnlyBodiesAreSearched) {
  struct Case {
    const char* name;
    SearchCriteria criteria;
    std::set<std::uint16_t> hits;
  };
  const Case cases[] = {
      {"the word alone", {"vattenkraft", {}, {}, "", ""}, {kNew, kOld}},
      {"2024", {"vattenkraft", SearchDay{2024, 1, 1}, SearchDay{2024, 12, 31}, "", ""}, {kNew}},
      {"1999", {"vattenkraft", SearchDay{1999, 1, 1}, SearchDay{1999, 12, 31}, "", ""}, {kOld}},
      {"the last day counts whole", {"vattenkraft", SearchDay{2024, 3, 5}, SearchDay{2024, 3, 5}, "", ""}, {kNew}},
      {"no day in range", {"vattenkraft", SearchDay{2000, 1, 1}, SearchDay{2023, 12, 31}, "", ""}, {}},
      {"author", {"vattenkraft", {}, {}, "ola", ""}, {kNew}},
      {"subject", {"vattenkraft", {}, {}, "", "GAMM"}, {kOld}},
      {"Swedish letters in another case", {"BLÅBÄR"_cp437, {}, {}, "", ""}, {kSwedish}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hits(c.criteria), c.hits);
  }
}

TEST_F(TextSearchTest, TheCommandFillsTheSearchedQueueAndEmptiesTheOtherReadingQueues) {
  board::Reading().selected.Add(1);
  board::Reading().commentStack.push_back(2);
  const std::string seen = Run(TextSearchCommand, 0, "", "1\rvattenkraft\r6\r");
  EXPECT_TRUE(Shows(seen, "1) Text att söka efter       : ingen"_cp437)) << seen;
  EXPECT_TRUE(Shows(seen, "4) Ärende att söka efter     : inget"_cp437)) << seen;
  EXPECT_TRUE(Shows(seen, "Sökning påbörjad, tryck på valfri knapp för att avbryta..."_cp437)) << seen;
  EXPECT_TRUE(Shows(seen, " 200 av 3000 texter genomsökta, 1 träff(ar), beräknad tid kvar: "_cp437)) << seen;
  EXPECT_TRUE(Shows(seen, " 3000 av 3000 texter genomsökta, 2 träff(ar)  \r"_cp437)) << seen;
  EXPECT_TRUE(Shows(seen, "Valde två texter."_cp437)) << seen;
  const auto queue = board::Reading().searched.Waiting();
  EXPECT_EQ(std::vector<std::uint16_t>(queue.begin(), queue.end()), (std::vector<std::uint16_t>{kNew, kOld}));
  EXPECT_TRUE(board::Reading().selected.Empty());
  EXPECT_TRUE(board::Reading().commentStack.empty());
  EXPECT_TRUE(Shows(Run(TextSearchCommand, 0, "", "5\r6\r\r\r"), "Sätt söktext innan du påbörjar sökning."_cp437));
}

TEST_F(TextSearchTest, TheCriteriaLastTheSessionOnly) {
  board::SessionStartTime() = 1000;
  SessionSearchCriteria().text = "vattenkraft";
  EXPECT_EQ(SessionSearchCriteria().text, "vattenkraft");
  board::SessionStartTime() = 2000;  // the next caller
  EXPECT_EQ(SessionSearchCriteria().text, "");
  board::SessionStartTime() = 0;
}

TEST_F(TextSearchTest, AKeyStopsTheSearchAndKeepsTheHitsFoundSoFar) {
  keys_.Type("x");  // waiting from the start; the line is asked at every fifth progress line
  SearchCriteria c;
  c.text = "avbrott";
  ClearSeen();
  RunTextSearch(c);
  const auto queue = board::Reading().searched.Waiting();
  EXPECT_EQ(std::vector<std::uint16_t>(queue.begin(), queue.end()), std::vector<std::uint16_t>{kEarly});
  EXPECT_TRUE(Shows(Seen(), " 500 av 3000 texter genomsökta, 1 träff(ar)  \r"_cp437)) << Seen();
  EXPECT_TRUE(keys_.keys.empty());  // the key was used up
}

TEST_F(TextSearchTest, TheEndOfTheUsersTimeStopsTheSearch) {
  board::Program().sessionEnd = 1;  // long past
  SearchCriteria c;
  c.text = "avbrott";
  ClearSeen();
  RunTextSearch(c);
  board::Program().sessionEnd = 0;
  EXPECT_EQ(board::Reading().searched.Left(), 1u);
  EXPECT_TRUE(Shows(Seen(), " 100 av 3000 texter genomsökta, 1 träff(ar)  \r"_cp437)) << Seen();
}

}  // namespace
}  // namespace kvix::reading
