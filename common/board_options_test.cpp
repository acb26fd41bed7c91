// "dat/board.cfg" read back: every value, comments, and the lines refused.
#include "common/board_options.h"

#include <gtest/gtest.h>

namespace common {
namespace {

// Checks decoding through tables of texts and single settings, each with the value or the exact
// refusal expected. Accepted options are mostly encoded and decoded again into a fresh object, and
// the two must compare equal in every field. Refusals are compared as whole messages, which also
// pins the line number and the key they name.
TEST(BoardOptionsTest, LinesAreReadOrRefusedWithTheirLine) {
  struct Case {
    const char* text;
    std::optional<LoginCharset> read;  // nullopt: refused
    const char* why;
  };
  const Case cases[] = {
      {"", LoginCharset::kAuto, ""},
      {"# the set before login\n\nlogin.charset = utf-8\n", LoginCharset::kUtf8, ""},
      {"login.charset=ascii\r\n", LoginCharset::kAscii, ""},
      {"login.charset = auto", LoginCharset::kAuto, ""},
      {"login.charset = latin1\n", std::nullopt, "dat/board.cfg line 1: login.charset is ascii, utf-8 or auto"},
      {"\nlogin.charst = ascii\n", std::nullopt, "dat/board.cfg line 2: unknown key login.charst"},
      {"login.charset\n", std::nullopt, "dat/board.cfg line 1: no \"=\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BoardOptions options;
    // Differs from the default kAuto on purpose: the empty text must replace it with kAuto, while
    // a refused text must leave kAscii standing.
    options.loginCharset = LoginCharset::kAscii;
    const std::optional<std::string> why = DecodeBoardOptions(c.text, options);
    if (c.read) {
      // The message is streamed only when the expectation fails, which is when why holds a text,
      // so the dereference never meets an empty optional.
      EXPECT_FALSE(why) << *why;
      EXPECT_EQ(options.loginCharset, *c.read);
      BoardOptions again;
      EXPECT_FALSE(DecodeBoardOptions(EncodeBoardOptions(options), again));
      EXPECT_EQ(again, options);
    } else {
      // Should a bad line be accepted, value_or gives "", which differs from the expected message
      // and fails the test without dereferencing an empty optional.
      EXPECT_EQ(why.value_or(""), c.why);
      EXPECT_EQ(options.loginCharset, LoginCharset::kAscii);  // untouched
    }
  }
}

TEST(BoardOptionsTest, AttachDirectoryDefaultsAndIsKept) {
  BoardOptions options;
  EXPECT_EQ(options.attachDir, "files/attach/");
  ASSERT_FALSE(DecodeBoardOptions("netmail.attachdir = /srv/attach\n", options));
  EXPECT_EQ(options.attachDir, "/srv/attach");
  // Starts with the default directory, so equality below shows that "/srv/attach" really passed
  // through the encoded text.
  BoardOptions again;
  ASSERT_FALSE(DecodeBoardOptions(EncodeBoardOptions(options), again));
  EXPECT_EQ(again, options);
  // The text after "=" is trimmed to nothing, and a directory key refuses that instead of falling
  // back to its default.
  EXPECT_EQ(DecodeBoardOptions("netmail.attachdir =\n", options).value_or(""),
            "dat/board.cfg line 1: netmail.attachdir needs a directory");
}

TEST(BoardOptionsTest, SaveAndPickDirectoriesDefaultToFilesAndAreKeptApart) {
  BoardOptions options;
  EXPECT_EQ(options.saveDir, "files");
  EXPECT_EQ(options.pickDir, "files");
  // Two different values, with and without blanks around "=", would reveal the two keys being
  // stored in each other's field.
  ASSERT_FALSE(DecodeBoardOptions("dir.save = out\ndir.pick=/srv/pick\n", options));
  EXPECT_EQ(options.saveDir, "out");
  EXPECT_EQ(options.pickDir, "/srv/pick");
  // A key the text does not name still has its default after a successful decode.
  EXPECT_EQ(options.attachDir, "files/attach/");
  BoardOptions again;
  ASSERT_FALSE(DecodeBoardOptions(EncodeBoardOptions(options), again));
  EXPECT_EQ(again, options);
  EXPECT_EQ(DecodeBoardOptions("\ndir.pick =\n", options).value_or(""),
            "dat/board.cfg line 2: dir.pick needs a directory");
}

TEST(BoardOptionsTest, ThePrinterIsNoneUnlessACommandIsNamed) {
  BoardOptions options;
  EXPECT_EQ(options.printerCommand, "");
  // The blanks inside the command are kept; only those around the whole value are trimmed.
  ASSERT_FALSE(DecodeBoardOptions("printer.command = lp -d kontoret\n", options));
  EXPECT_EQ(options.printerCommand, "lp -d kontoret");
  BoardOptions again;
  ASSERT_FALSE(DecodeBoardOptions(EncodeBoardOptions(options), again));
  EXPECT_EQ(again, options);
  // options still holds the earlier command here, so the empty string expected next shows that an
  // empty value is accepted and replaces it.
  ASSERT_FALSE(DecodeBoardOptions("printer.command =\n", options));
  EXPECT_EQ(options.printerCommand, "");
}

TEST(BoardOptionsTest, TossOutboundIsBothUnlessNamed) {
  struct Case {
    const char* text;
    std::optional<TossOutbound> read;  // nullopt: refused
    const char* why;
  };
  const Case cases[] = {
      {"", TossOutbound::kBoth, ""},
      {"toss.outbound = attach\n", TossOutbound::kAttach, ""},
      {"toss.outbound=flow\r\n", TossOutbound::kFlow, ""},
      {"toss.outbound = both\n", TossOutbound::kBoth, ""},
      {"toss.outbound = binkd\n", std::nullopt, "dat/board.cfg line 1: toss.outbound is both, attach or flow"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BoardOptions options;
    const std::optional<std::string> why = DecodeBoardOptions(c.text, options);
    // Refused texts end here, since there is no decoded value to compare or encode.
    if (!c.read) {
      EXPECT_EQ(why.value_or(""), c.why);
      continue;
    }
    // An unexpected refusal ends the whole test, not just this case; the trace set above tells
    // which text caused it.
    ASSERT_FALSE(why) << *why;
    EXPECT_EQ(options.tossOutbound, *c.read);
    BoardOptions again;
    ASSERT_FALSE(DecodeBoardOptions(EncodeBoardOptions(options), again));
    EXPECT_EQ(again, options);
  }
}

}  // namespace
}  // namespace common
