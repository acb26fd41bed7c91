// The compile-time conversion gives exactly the CP437 bytes the board has
// always sent and stored, and refuses what code page 437 cannot hold.
#include "platform/console/cp437_literal.h"

#include <gtest/gtest.h>

#include <string_view>

namespace platform {
namespace {

TEST(Cp437LiteralTest, SwedishTextsBecomeTheirCp437Bytes) {
  struct Case { std::string_view converted; std::string_view bytes; };
  for (auto [converted, bytes] : {
           Case{"Du befinner dig i Brevlådan"_cp437, "Du befinner dig i Brevl\x86" "dan"},
           Case{"Raderat möte <%hd> tas bort ur medlemslistan...\n"_cp437,
                "Raderat m\x94te <%hd> tas bort ur medlemslistan...\n"},
           Case{"ÅÄÖåäöéÉüÜ"_cp437, "\x8F\x8E\x99\x86\x84\x94\x82\x90\x81\x9A"},
           Case{"■ ░▒▓│┤╡"_cp437, "\xFE \xB0\xB1\xB2\xB3\xB4\xB5"},
           Case{"\x01MSGID: 2:201/1 ab\r\n"_cp437, "\x01MSGID: 2:201/1 ab\r\n"},
       }) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(converted, bytes);
  }
}

TEST(Cp437LiteralTest, TheSameLiteralIsOneStaticText) {
  // Tables keep the pointer, so it must outlive any one expression.
  EXPECT_EQ("gå"_cp437, "gå"_cp437);
}

}  // namespace
}  // namespace platform
