// Standard messages, counts and durations: the board's fixed Swedish texts.
#include <gtest/gtest.h>

#include "kvix/text/count_text.h"
#include "kvix/text/duration_text.h"
#include "kvix/text/std_message.h"
#include "kvix/text/test_cp437.h"

namespace kvix::text {
namespace {

using testing::Utf8;

// Table-driven checks of three text producers: standard messages by code, counts with their nouns,
// and durations in both forms. The results are CP437, so each table comparison goes through Utf8
// before it meets the UTF-8 literals here. Each case sets a trace, so a failure names the row it
// came from.
TEST(StdMessageTest, EveryCodeReadsItsText) {
  const char* expected[kStdMessageCount] = {
      "Okänt möte",
      "Okänd användare",
      "Okänt kommando",
      "Det finns inte plats för fler användare",
      "Det finns inte plats för fler möten",
      "Du kan inte utträda ur din brevlåda",
      "Namnet ej unikt eller felaktigt, försök igen",
      "Du står redan i mötet",
      "Du har inte rätt att ändra användaren",
      "Du har inte rätt att ändra mötet",
      "Invalid errormsg, contact Sysop",
      "Det finns inga möten",
      "Inga olästa texter",
      "Du har inte rätt att administrera denna area",
      "Du har inte rätt att skapa möten",
      "Dummy Error",
  };
  for (int code = 0; code < kStdMessageCount; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Utf8(StdMessageText(code)), expected[code]);
  }
  // The codes just outside both ends, 16 and -1, get the text of entry 10.
  EXPECT_EQ(StdMessageText(16), "Invalid errormsg, contact Sysop");
  EXPECT_EQ(StdMessageText(-1), "Invalid errormsg, contact Sysop");
}

TEST(CountTextTest, NumberWordsAndGender) {
  struct Case {
    std::uint32_t count;
    const CountWords* words;
    bool common;
    const char* expected;
  };
  // The rows straddle the change from number words to digits, between 10 and 11. The last count is
  // above the signed 32-bit maximum, so a signed conversion on the way would show.
  const Case cases[] = {
      {0, &kTextWords, true, "inga texter"},
      {1, &kConferenceWords, false, "ett möte"},
      {1, &kMarkedWords, true, "en markerad text"},
      {2, &kTextWords, true, "två texter"},
      {3, &kUnreadWords, true, "tre olästa"},
      {8, &kTextWords, true, "åtta texter"},
      {10, &kConferenceWords, false, "tio möten"},
      {11, &kTextWords, true, "11 texter"},
      {4000000000u, &kTextWords, true, "4000000000 texter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(Utf8(CountText(c.count, *c.words, c.common)), c.expected);
  }
}

TEST(DurationTextTest, LongAndShortForms) {
  constexpr std::uint32_t kYear = 31536000, kDay = 86400;
  struct Case {
    std::uint32_t seconds;
    bool longForm;
    const char* expected;
  };
  // The rows pin what each form leaves out. 90061 s is 1 day, 1 hour, 1 minute and 1 second, and
  // the long form stops at the hour; 90000 s is 25 hours, and the short form drops the day. The
  // largest input, 4294967295, is 136 years with 6071295 s left, then 2 months with 800895 s left,
  // then 9 days.
  const Case cases[] = {
      {0, true, "0 sekunder"},
      {1, true, "1 sekund"},
      {59, true, "59 sekunder"},
      {60, true, "1 minut"},
      {125, true, "2 minuter"},
      {3600, true, "1 timme"},
      {3660, true, "1 timme 1 minut"},
      {7200, true, "2 timmar"},
      {90061, true, "1 dag 1 timme"},
      {kYear + 2 * kDay + 3600, true, "1 år 2 dagar"},
      {2635200 + 61, true, "1 månad"},  // minutes are not shown beside months
      {2 * 2635200 + 3 * kDay, true, "2 månader 3 dagar"},
      {3723, false, "1:02"},
      {90000, false, "1:00"},
      {0, false, "0:00"},
      {0xFFFFFFFFu, true, "136 år 2 månader 9 dagar"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(Utf8(DurationText(c.seconds, c.longForm)), c.expected);
  }
}

}  // namespace
}  // namespace kvix::text
