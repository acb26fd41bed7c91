// Quoting a text into "MSGTMP": the quote marks, marks of earlier quotes,
// re-flowing to the editor's width, and FidoNet control lines.
#include "kvix/writing/quotation.h"

#include <gtest/gtest.h>

#include <string>

namespace kvix::writing {
namespace {

// The cases cover a hyphen starting a new word, a slash ending the name, a fifth word being
// ignored, and the plain mark when initials are off or the author is empty.
TEST(QuotationTest, OwnMarkTakesUpToFourInitials) {
  struct Case {
    const char* author;
    bool initials;
    const char* mark;
  };
  for (const auto& [author, initials, mark] : {
           Case{"Anna-Karin Vuvu", true, " AKV> "},
           Case{"Sven / Klubben", true, " S> "},
           Case{"A B C D E", true, " ABCD> "},
           Case{"Anna Vuvu", false, " > "},
           Case{"", true, " > "},
       }) {
    SCOPED_TRACE(author);
    EXPECT_EQ(OwnQuoteMark(author, initials), mark);
  }
}

// The lengths include leading blanks and the ">" itself: "  xyz>" is 2 + 3 + 1 = 6. The refused
// cases sit just past the limits, with ">" at position 7 and with six blanks.
TEST(QuotationTest, EarlierMarksAreRecognised) {
  struct Case {
    const char* line;
    std::optional<std::size_t> length;
  };
  for (const auto& [line, length] : {
           Case{"AB> hej", 3},
           Case{"  xyz> hej", 6},
           Case{">", 1},
           Case{"->", 2},
           Case{"ABCDEFG> hej", std::nullopt},
           Case{"      > hej", std::nullopt},
           Case{"hej", std::nullopt},
       }) {
    SCOPED_TRACE(line);
    EXPECT_EQ(QuoteMarkLength(line), length);
  }
}

// The same body line "AB> hello" is run with and without initials, since only the latter puts a
// new mark in front. In the indented case the mark's own blank and the body's two add up to three.
TEST(QuotationTest, LinesGetTheirMarks) {
  struct Case {
    const char* body;
    bool initials;
    const char* quoted;
  };
  for (const auto& [body, initials, quoted] : {
           Case{"hello\r", false, " > hello\r\n"},
           Case{"AB> hello\r", false, " > AB> hello\r\n"},
           Case{"AB> hello\r", true, " AB> hello\r\n"},
           Case{"one\r\rtwo\r", true, " AV> one\r\n\r\n AV> two\r\n"},  // an empty line stays empty
           Case{"AB>\r", false, " > AB>\r\n"},                       // a lone mark is kept
           Case{"  indented\r", false, " >   indented\r\n"},
       }) {
    SCOPED_TRACE(body);
    QuoteStyle style;
    style.author = "Anna Vuvu";
    style.initials = initials;
    EXPECT_EQ(Quotation(body, style), quoted);
  }
}

TEST(QuotationTest, LongLinesAreReflowedToTheEditorsWidth) {
  std::string body;
  // This makes 150 characters. After the three of " > " there is room for 72 or 73, which is 14
  // whole words plus a piece of the next; that piece is carried over, so both widths give lines of
  // 14, 14 and 2 words.
  for (int i = 0; i < 30; ++i) body += "word ";
  body += "\r";
  for (const bool external : {false, true}) {
    SCOPED_TRACE(external);
    QuoteStyle style;
    style.externalEditor = external;
    style.author = "Anna Vuvu";
    const std::string quoted = Quotation(body, style);
    const std::size_t width = external ? 76 : 75;
    std::size_t at = external ? quoted.find("\r\n") + 2 : 0;  // past the introduction
    int lines = 0;
    while (at < quoted.size()) {
      const std::size_t end = quoted.find("\r\n", at);
      const std::string line = quoted.substr(at, end - at);
      // The width is a strict bound here because the body breaks only at blanks, which are never
      // written past it.
      EXPECT_LE(line.size(), width) << line;
      EXPECT_TRUE(line.starts_with(" > word")) << line;
      at = end + 2;
      ++lines;
    }
    EXPECT_EQ(lines, 3);
  }
}

// The body holds a control line, a text line, an origin line and a "SEEN-BY" line in that order,
// so the last one comes after the origin line that arms its removal. The origin line itself
// appears in every case.
TEST(QuotationTest, ControlLinesFollowTheReadersFlags) {
  const std::string body = "\x01MSGID: 2:201/100 1\rtext\r * Origin: somewhere (2:201/100)\rSEEN-BY: 201/100\r";
  struct Case {
    bool kludges, seenBy;
    const char* quoted;
  };
  for (const auto& [kludges, seenBy, quoted] : {
           Case{false, false, " > text\r\n >  * Origin: somewhere (2:201/100)\r\n"},
           Case{true, false,
                " > @MSGID: 2:201/100 1\r\n > text\r\n >  * Origin: somewhere (2:201/100)\r\n"},
           Case{false, true, " > text\r\n >  * Origin: somewhere (2:201/100)\r\n > SEEN-BY: 201/100\r\n"},
       }) {
    SCOPED_TRACE(quoted);
    QuoteStyle style;
    style.author = "Anna Vuvu";
    style.showKludges = kludges;
    style.showSeenBy = seenBy;
    EXPECT_EQ(Quotation(body, style), quoted);
  }
}

TEST(QuotationTest, TheExternalEditorGetsAnIntroduction) {
  QuoteStyle style;
  style.externalEditor = true;
  style.author = "Anna Vuvu";
  style.addressee = "Zuv Zuvsson";
  // With no output table set the names pass through unchanged, and the introduction carries no
  // quote mark.
  EXPECT_EQ(Quotation("hej\r", style), " * Quoting a message from Anna Vuvu to Zuv Zuvsson.\r\n > hej\r\n");
}

}  // namespace
}  // namespace kvix::writing
