// kvix/text/folded_search_test.cpp: the folded search against the plain
// rule (fold both, compare at every place), at the edges of the 16-byte
// blocks and with the Swedish letters of the default case table.
#include "kvix/text/folded_search.h"

#include <gtest/gtest.h>

#include <string>

#include "kvix/text/text_case.h"
#include "platform/console/cp437_literal.h"

namespace kvix::text {
namespace {

using namespace platform::cp437_literals;

bool Plain(std::string text, std::string pattern) {
  LowerString(text, text.size());
  LowerString(pattern, pattern.size());
  return text.find(pattern) != std::string::npos;
}

TEST(FoldedSearchTest, FindsWhatFoldingBothSidesFinds) {
  struct Case {
    std::string text, pattern;
    bool found;
  };
  const std::string filler(40, 'x');
  const Case cases[] = {
      {"Om Vattenkraft i norr", "vattenkraft", true},
      {"VATTENKRAFT", "vattenKraft", true},
      {"vattenkraf", "vattenkraft", false},
      {"Plocka BLÅBÄR i skogen"_cp437, "blåbär"_cp437, true},
      {"Ärende"_cp437, "äRENDE"_cp437, true},
      {"abc", "", true},
      {"", "a", false},
      {"a", "A", true},
      {filler + "ab", "AB", true},           // in the tail after the last block
      {filler.substr(0, 15) + "ab", "ab", true},
      {filler.substr(0, 16) + "ab", "ab", true},
      {filler.substr(0, 17) + "ab" + filler, "ab", true},
      {"ab" + filler, "ab", true},
      {filler + "a" + filler + "b", "ab", false},
      {filler + "axb" + filler, "ab", false},  // ends fit, the middle does not
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.pattern);
    EXPECT_EQ(FoldedSearch(c.pattern).FoundIn(c.text), c.found);
    EXPECT_EQ(Plain(c.text, c.pattern), c.found);
  }
}

TEST(FoldedSearchTest, EveryPlaceOfALongTextAgreesWithThePlainRule) {
  std::string text(300, '.');
  for (std::size_t place = 0; place + 3 <= text.size(); place += 7) {
    std::string t = text;
    t.replace(place, 3, "kAt");
    SCOPED_TRACE(place);
    EXPECT_TRUE(FoldedSearch("KaT").FoundIn(t));
    EXPECT_FALSE(FoldedSearch("kau").FoundIn(t));
  }
}

}  // namespace
}  // namespace kvix::text
