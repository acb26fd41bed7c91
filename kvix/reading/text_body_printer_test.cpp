// kvix/reading/text_body_printer_test.cpp: how a stored body becomes screen
// lines: where long lines wrap, and which lines are shown in which colour or
// hidden, for readers with and without the FidoNet flags.
#include "kvix/reading/text_body_printer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvix::reading {
namespace {

// Feeds small bodies to BodyPrinter and compares the lines it hands on, slot and text together,
// with lists written out by hand. Lines does the running for the first three tests: it cuts the
// body into pieces, prints them in order, calls End and returns what the sink collected as Shown
// values. The last test drives a printer itself, because it needs an interrupted End and then a
// second body on the same object.
struct Shown {
  int slot;
  std::string text;
  friend bool operator==(const Shown&, const Shown&) = default;
};

void PrintTo(const Shown& s, std::ostream* os) { *os << "{" << s.slot << ", \"" << s.text << "\"}"; }

std::vector<Shown> Lines(std::string_view body, BodyView view = {}, std::size_t pieceSize = 4095) {
  std::vector<Shown> shown;
  BodyPrinter printer(view, [&shown](int slot, std::string_view line) {
    // The line is copied because the sink gets only a view, while the list is read after the
    // printer is gone.
    shown.push_back({slot, std::string(line)});
  });
  // pieceSize must be above 0, or the loop would not advance. The last piece may be shorter, since
  // substr stops at the body's end.
  for (std::size_t at = 0; at < body.size(); at += pieceSize) printer.Print(body.substr(at, pieceSize));
  printer.End(false);
  return shown;
}

const std::string k79(79, 'a');

TEST(BodyPrinterTest, LongLinesWrapAtTheScreenWidth) {
  const std::string word85(85, 'w');
  // The 80th character is a y and the line already holds 69 + 1 + 9 = 79. The look back passes
  // nine y's to the blank, so 70 characters stay and the y's are carried over.
  const std::string blankAt70 = std::string(69, 'x') + " " + std::string(20, 'y');  // blank is the 70th
  // Here 64 + 1 + 14 characters fill the line, so the comma is the 15th looked at, still within
  // 20.
  const std::string commaAt65 = std::string(64, 'x') + "," + std::string(20, 'y');
  struct Case {
    const char* what;
    std::string body;
    std::vector<Shown> lines;
  };
  const Case cases[] = {
      {"an 85-character word breaks after 79", word85 + "\r",
       {{6, std::string(79, 'w')}, {6, std::string(6, 'w')}}},
      {"a blank at 70 ends the first line", blankAt70 + "\r",
       {{6, std::string(69, 'x') + " "}, {6, std::string(20, 'y')}}},
      {"a comma within reach is a separator", commaAt65 + "\r",
       {{6, std::string(64, 'x') + ","}, {6, std::string(20, 'y')}}},
      {"a blank beyond a full line is dropped with those after it", k79 + "   next\r",
       {{6, k79}, {6, "next"}}},
      {"a full line, blanks and its end make no empty line", k79 + "  \rnext\r",
       {{6, k79}, {6, "next"}}},
      {"exactly 79 characters fit", k79 + "\r", {{6, k79}}},
      {"empty lines stay", "a\r\rb\r", {{6, "a"}, {6, ""}, {6, "b"}}},
      {"an unfinished last line is shown", "a\rb", {{6, "a"}, {6, "b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Lines(c.body), c.lines);
    // Pieces of 7 cut the long lines many times over, so this holds only if the printer keeps its
    // state between Print calls.
    EXPECT_EQ(Lines(c.body, {}, 7), c.lines) << "lines run across the store's pieces";
  }
}

TEST(BodyPrinterTest, ControlLinesFollowTheReadersFlags) {
  // The first SEEN-BY stands before the origin line and must show whatever the flags. In "Kalle>"
  // the ">" is the sixth character, just inside the first 7.
  const std::string echo =
      "SEEN-BY: early\r"
      "> quoted\r"
      "Kalle> also quoted\r"
      "\x01MSGID: 2:201/100 12345678\r"
      "text\r"
      " * Origin: Somewhere (2:201/100)\r"
      "SEEN-BY: 201/100 200\r"
      "\x01PATH: 201/100\r";
  const Shown early{6, "SEEN-BY: early"}, quote{9, "> quoted"}, quote2{9, "Kalle> also quoted"};
  const Shown msgid{17, "@MSGID: 2:201/100 12345678"}, text{6, "text"};
  const Shown origin{6, " * Origin: Somewhere (2:201/100)"}, seenBy{6, "SEEN-BY: 201/100 200"};
  const Shown path{17, "@PATH: 201/100"};
  struct Case {
    BodyView view;
    std::vector<Shown> lines;
  };
  const Case cases[] = {
      {{false, false}, {early, quote, quote2, text, origin}},
      {{true, false}, {early, quote, quote2, msgid, text, origin, path}},
      {{false, true}, {early, quote, quote2, text, origin, seenBy}},
      {{true, true}, {early, quote, quote2, msgid, text, origin, seenBy, path}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kludges " << c.view.showKludges << " seen-by " << c.view.showSeenBy);
    EXPECT_EQ(Lines(echo, c.view), c.lines);
  }
}

TEST(BodyPrinterTest, AWrappedLineContinuesInBodyColourAndAHiddenOneStaysHidden) {
  // The SOH counts as a character: "@" and 78 k's fill 79, leaving 22. In the quote, "> " and 77
  // q's do, leaving 23.
  const std::string longKludge = "\x01" + std::string(100, 'k') + "\r";
  const std::string longQuote = "> " + std::string(100, 'q') + "\r";
  EXPECT_EQ(Lines(longKludge + "after\r"), (std::vector<Shown>{{6, "after"}}));
  EXPECT_EQ(Lines(longKludge, {true, false}),
            (std::vector<Shown>{{17, "@" + std::string(78, 'k')}, {6, std::string(22, 'k')}}));
  EXPECT_EQ(Lines(longQuote), (std::vector<Shown>{{9, "> " + std::string(77, 'q')}, {6, std::string(23, 'q')}}));
}

TEST(BodyPrinterTest, AnInterruptedBodyDropsItsLastLineAndEveryBodyStartsAfresh) {
  std::vector<Shown> shown;
  BodyPrinter printer({}, [&shown](int slot, std::string_view line) { shown.push_back({slot, std::string(line)}); });
  printer.Print(std::string_view(" * Origin: here\rhalf a li"));
  printer.End(true);
  EXPECT_EQ(shown, (std::vector<Shown>{{6, " * Origin: here"}}));
  shown.clear();
  // An origin flag left over from the first body would hide this line.
  printer.Print(std::string_view("SEEN-BY: 1/1\r"));  // no origin line in this body
  printer.End(false);
  EXPECT_EQ(shown, (std::vector<Shown>{{6, "SEEN-BY: 1/1"}}));
}

}  // namespace
}  // namespace kvix::reading
