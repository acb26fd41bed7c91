// The calling hours: within the day, over midnight, and closed when both
// ends are the same minute.
#include "kvix/session/yell.h"

#include <gtest/gtest.h>

namespace kvix::session {
namespace {

TEST(YellHoursTest, FromIsInsideAndToIsOutside) {
  struct Case {
    int hour, minute;
    std::uint16_t from, to;
    bool allowed;
  };
  const Case cases[] = {
      {7, 59, 480, 1320, false}, {8, 0, 480, 1320, true},   {21, 59, 480, 1320, true},
      {22, 0, 480, 1320, false}, {23, 30, 1320, 480, true}, {3, 0, 1320, 480, true},
      {12, 0, 1320, 480, false}, {8, 0, 1320, 480, false},  {22, 0, 1320, 480, true},
      {0, 0, 600, 600, false},   {10, 0, 600, 600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << " " << c.from << "-" << c.to);
    EXPECT_EQ(WithinYellHours(c.hour * 60 + c.minute, c.from, c.to), c.allowed);
  }
}

}  // namespace
}  // namespace kvix::session
