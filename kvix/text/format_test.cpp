// Format gives the printf text as a std::string and cuts it where the board's
// 512-byte buffer ends.
#include "kvix/text/format.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/console/cp437_literal.h"

namespace kvix::text {

using namespace platform::cp437_literals;

namespace {

TEST(FormatTest, NumbersAndNamesGoIntoTheText) {
  EXPECT_EQ(Format("CONF%hd", static_cast<short>(513)), "CONF513");
  EXPECT_EQ(Format("%s <%zu>", "Brevlådan"_cp437, std::size_t{3}), "Brevlådan <3>"_cp437);
  EXPECT_EQ(Format("%02d%02d%02d", 96, 6, 8), "960608");
}

TEST(FormatTest, ALongTextIsCutAt511Bytes) {
  const std::string longName(600, 'x');
  EXPECT_EQ(Format("%s", longName.c_str()), std::string(511, 'x'));
  EXPECT_EQ(Format("%s!", std::string(510, 'x').c_str()), std::string(510, 'x') + "!");
}

TEST(FormatTest, AnEmptyResultIsTheEmptyText) { EXPECT_EQ(Format("%s", ""), ""); }

}  // namespace
}  // namespace kvix::text
