// kvix/reading/text_display_test.cpp: texts shown to a logged-in user on a
// store built through the store routines, as the caller's line receives
// them: the header forms, the control lines by the user's flags, the
// footer with the comments, the receiver's read mark, the refusals that
// leave the store as it was, and the header's file form.
#include "kvix/reading/text_display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/text_store.h"
#include "kvix/board/board_store.h"
#include "kvix/reading/session_store_test_support.h"
#include "kvix/reading/text_header_file.h"
#include "kvix/reading/text_header_lines.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/date_text.h"
#include "platform/console/cp437_literal.h"
#include "platform/time/clock.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;
using common::UserFlag;
using testing::FlagBit;

// Stores texts through the board's own routines, shows them with DisplayText and compares what
// reaches the caller's line, or what changed in the store files, with text written out in full.
// The fixture sets up the users, two conferences and a fixed clock; Store, Rewrite and SwitchTo
// prepare a case, and Show runs it and returns the output. A text's number follows from the order
// of storing, since each test counts from 1, so moving a Store call changes the expected strings.
// Board and terminal are process-wide, which is why SwitchTo and TearDown reset them.
constexpr std::uint32_t kWritten = 1714564800;  // 2024-05-01, long before any run of the tests
constexpr std::uint16_t kOther = 3;
constexpr std::uint16_t kMeeting = 513;
constexpr std::uint16_t kClosed = 514;

// The caller's line ends every line with CR LF.
std::string OnLine(std::string_view text) {
  // Expected texts are written with a bare LF, and the CR is put in front here: "a\n" becomes
  // "a\r\n".
  std::string s;
  for (const char c : text) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

// Formats the date with the same routine as the code under test, so the tests check where the date
// stands and not how it is spelled.
std::string Date() { return text::DateTimeText(kWritten, false); }

// Takes a snapshot of the store as file name and bytes. Two snapshots are equal only if no file
// was added, removed or altered. The path is relative, so the working directory must be the test's
// store.
std::map<std::string, std::string> StoreFiles() {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator("dat")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

// Gives each test a store with a logged-in kUser, a third user and two conferences, of which kUser
// may read kMeeting but not kClosed. The helpers work on the shared board, so a text stored by one
// is at once visible to the others.
class TextDisplayTest : public testing::SessionStoreTest {
 protected:
  void SetUp() override {
    SessionStoreTest::SetUp();
    // Texts stored from now on carry kWritten as their date, which is what Date() formats for the
    // expected headers.
    board::Board().texts.SetClock([] { return kWritten; });
    MakeUser(kOther, "Olle Olsson");
    MakeConference(kMeeting, "Möte"_cp437, 7, 1);
    MakeConference(kClosed, "Hemligt", 0, 1);
    LogIn(kUser);
  }
  void TearDown() override {
    board::Board().texts.SetClock({});
    // Takes back the colour terminal that the last test sets, which would otherwise stay on the
    // shared output for whatever runs next.
    terminal::ProcessOutput().SetTerminal({});
    SessionStoreTest::TearDown();
  }

  // Returns the local index, which starts at 0, while headers show the global number, which starts
  // at 1. The new text is the last one, hence TextCount - 1: the first text stored has index 0 and
  // is shown as "Text 1".
  std::uint16_t Store(common::TextHeader h, std::vector<std::uint16_t> receivers, std::string body) {
    const std::uint32_t global = board::Board().texts.AddText(
        h, receivers, [&body](common::BodyAppender& out) { return out.Append(body); });
    EXPECT_NE(global, 0u);
    return static_cast<std::uint16_t>(board::Board().system.record.TextCount - 1);
  }

  static common::TextHeader Header(std::uint16_t author, std::string subject) {
    common::TextHeader h;
    h.Author = author;
    h.Subject = std::move(subject);
    return h;
  }

  // The parent must be stored already, since its author and name are read back from the store.
  // TextFlags is assigned, not added to, so further flags have to be set on the returned header.
  static common::TextHeader CommentTo(std::uint16_t parent, std::uint16_t author, std::string subject) {
    common::TextHeader h = Header(author, std::move(subject));
    const common::TextHeader commented = Fetch(parent);
    h.Parent = parent;
    h.ParentAuthor = commented.Author;
    h.ToName = commented.AuthorName;
    h.TextFlags = common::kTextIsReply;
    return h;
  }

  static common::TextHeader Fetch(std::uint16_t index, std::vector<std::uint16_t>* receivers = nullptr) {
    common::TextHeader h;
    EXPECT_TRUE(board::BoardTexts().mGetHeader(index, h, common::kTextHeader | common::kTextReceivers, receivers));
    return h;
  }

  // Reads a stored header, changes it and writes it back past AddText, which lets a test create
  // states such as a wrong number or an invalid body offset.
  static void Rewrite(std::uint16_t index, const std::function<void(common::TextHeader&)>& change) {
    common::TextHeader h = Fetch(index);
    change(h);
    board::BoardTexts().PutHeader(index, h);
  }

  // Another user takes the session: nothing of the last one's rights stays.
  void SwitchTo(std::uint16_t user, std::uint32_t flags = 0) {
    board::ResetSessionTables();
    LogIn(user, flags);
  }

  // What was seen earlier is cleared first, so the returned string is the output of this one
  // display. It expects the text to be shown; refusals have to call DisplayText directly.
  std::string Show(std::uint16_t index, DisplayRequest request = {}, DisplayedText* out = nullptr) {
    ClearSeen();
    DisplayedText shown = DisplayText(index, request);
    EXPECT_EQ(shown.result, DisplayResult::kShown) << Seen();
    if (out) *out = std::move(shown);
    return Seen();
  }
};

TEST_F(TextDisplayTest, HeadersInTheLongTheShortAndTheNetmailForm) {
  // The eight texts of this test get the numbers 1 to 8 in the order they are stored, and the
  // cases below name them by those numbers.
  const std::uint16_t root = Store(Header(1, "Rot"), {kMeeting}, "Hej\r");
  const std::uint16_t comment = Store(CommentTo(root, kUser, "Svar"), {kMeeting}, std::string(1234, 'x'));
  // One byte short of a kilobyte. The long form still gives bytes, while the short form cuts the
  // decimals instead of rounding: 999 gives 0.99kB, 1234 gives 1.23kB and 4 gives 0.00kB.
  const std::uint16_t small = Store(Header(1, "Liten"), {kMeeting}, std::string(999, 'y'));
  common::TextHeader anonymous = Header(kUser, "Vem");
  anonymous.TextFlags = common::kTextAnonymous;
  const std::uint16_t hidden = Store(anonymous, {kMeeting}, "Hej\r");
  // The name is put in after storing. The writer is still kUser in Author, so the test can tell
  // whether the display uses the name or the number.
  Rewrite(hidden, [](common::TextHeader& h) { h.AuthorName = "Hemlis"; });

  common::TextHeader imported = Header(0, "Post");
  imported.TextFlags = common::kTextNetmail | common::kTextImported;
  imported.AuthorName = "Kalle Anka";
  // The last part is shown only when it is not 0: this address reads 2:201/100.5, and the one
  // ending in 0 below reads 2:201/100.
  imported.FidoAddr = {2, 201, 100, 5};
  imported.ToName = "Zuv Zuvsson";
  const std::uint16_t inbound = Store(imported, {kUser}, "Hej\r");
  common::TextHeader netmail = Header(kUser, "Svar");
  netmail.TextFlags = common::kTextNetmail;
  netmail.FidoAddr = {2, 201, 100, 0};
  netmail.ToName = "Kalle Anka";
  const std::uint16_t outbound = Store(netmail, {kUser}, "Hej\r");
  // The header can be used again because Store takes its own copy. For this text the subject is
  // expected on the "Filer :" line as a file name, and the empty body gives 0 bytes.
  netmail.FidoAttr = 0x0010;
  netmail.Subject = "FILER.ZIP";
  const std::uint16_t attach = Store(netmail, {kUser}, "");
  MakeUser(9, "Karl-Gustav Adolf Bernadotte");
  const std::uint16_t longName = Store(Header(9, "Namn"), {kMeeting}, "Hej\r");

  const std::string d = Date();
  const std::uint32_t shortHeaders = FlagBit(UserFlag::kShortHeaders);
  struct Case {
    const char* what;
    std::uint16_t index;
    std::uint32_t flags;
    bool fullHeader;
    std::string header;
  };
  const Case cases[] = {
      {"long", root, 0, false,
       "Text 1 " + d + " 4 bytes / Sysop Sysopsson\nMottagare: Möte\nÄrende: Rot\n\n"_cp437},
      {"long comment", comment, 0, false,
       "Text 2 " + d + " 1.23kB / Zuv Zuvsson\nKommentar till text 1 av Sysop Sysopsson\n"
       "Mottagare: Möte\nÄrende: Svar\n\n"_cp437},
      {"short comment", comment, shortHeaders, false,
       "2 (1.23kB) " + d + " Zuv Zuvsson >> 1 / Sysop Sysopsson\nM: Möte\n=> Svar\n\n"_cp437},
      {"short headers, but all of it asked for", comment, shortHeaders, true,
       "Text 2 " + d + " 1.23kB / Zuv Zuvsson\nKommentar till text 1 av Sysop Sysopsson\n"
       "Mottagare: Möte\nÄrende: Svar\n\n"_cp437},
      {"999 bytes long", small, 0, false, "Text 3 " + d + " 999 bytes / Sysop Sysopsson\n"},
      {"999 bytes short", small, shortHeaders, false, "3 (0.99kB) " + d + " Sysop Sysopsson\n"},
      {"dash line", root, FlagBit(UserFlag::kUnderlineSubject), false,
       "Text 1 " + d + " 4 bytes / Sysop Sysopsson\nMottagare: Möte\nÄrende: Rot\n-----------\n\n"_cp437},
      {"anonymous: no date, the name it was written under", hidden, 0, false,
       "Text 4 4 bytes / Hemlis\nMottagare: Möte\n"_cp437},
      {"anonymous short", hidden, shortHeaders, false, "4 (0.00kB) Hemlis\n"},
      {"imported netmail", inbound, shortHeaders, false,
       "Text 5 " + d + " 4 bytes / Kalle Anka (2:201/100.5)\nKommentar till text av Zuv Zuvsson\n"
       "Mottagare: Zuv Zuvsson\nÄrende: Post\n\n"_cp437},
      {"netmail written here", outbound, shortHeaders, false,
       "Text 6 " + d + " 4 bytes / Zuv Zuvsson\nNätbrev till Kalle Anka (2:201/100)\n"_cp437
       "Mottagare: Zuv Zuvsson\nÄrende: Svar\n\n"_cp437},
      {"file attach", attach, 0, false,
       "Text 7 " + d + " 0 bytes / Zuv Zuvsson\nFile attach\nMottagare: Zuv Zuvsson\nFiler : FILER.ZIP\n\n"},
      {"a long name in full", longName, 0, false, "Text 8 " + d + " 4 bytes / Karl-Gustav Adolf Bernadotte\n"},
      {"a long name shortened", longName, shortHeaders, false, "8 (0.00kB) " + d + " K Adolf Bernadotte\nM: M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwitchTo(kUser, c.flags);
    DisplayRequest request;
    request.fullHeader = c.fullHeader;
    const std::string seen = Show(c.index, request);
    // Only the beginning is compared, so a case may stop in the middle of a header, as the last
    // one does at "M: M". Output that is too short fails too, because substr then returns less
    // than expected.
    EXPECT_EQ(seen.substr(0, OnLine(c.header).size()), OnLine(c.header));
  }
  // The reader is now someone other than the writer, so "Zuv" could reach the screen only by
  // giving the writer away.
  SwitchTo(kOther);
  const std::string anonymousText = Show(hidden);
  EXPECT_NE(anonymousText.find(OnLine("(Text 4 av Hemlis)\n")), std::string::npos) << anonymousText;
  EXPECT_EQ(anonymousText.find("Zuv"), std::string::npos) << "nothing names the writer of an anonymous text";
}

TEST_F(TextDisplayTest, TheBodyWrapsAndTheFooterNamesTheAuthorAndTheCommentsTheReaderMaySee) {
  // 69 + 1 + 20 characters and the CR make the 91 bytes in the header, or 0.09kB in the short
  // form.
  const std::uint16_t root = Store(Header(1, "Rot"), {kMeeting}, std::string(69, 'x') + " " + std::string(20, 'y') + "\r");
  const std::uint16_t seen = Store(CommentTo(root, kUser, "Svar"), {kMeeting}, "Ja\r");
  // This comment has index 2. It must be missing from the screen but present in the returned list.
  Store(CommentTo(root, kOther, "Dolt"), {kClosed}, "Nej\r");  // the reader may not read this one
  const std::uint16_t gone = Store(CommentTo(root, kOther, "Borta"), {kMeeting}, "Borta\r");
  // Only the GIT entry is marked; the header keeps its flags. That is enough, since the display
  // goes by the GIT.
  board::Board().system.git.MarkDeleted(gone);

  // The blank that ended the first line stays on it, so the line has 70 characters before its line
  // end.
  const std::string body = std::string(69, 'x') + " \n" + std::string(20, 'y') + "\n";
  // This message gives the local index, 3, and not the global number 4 that a header would show
  // for the same text.
  const std::string deleted = "%%% Reply is deleted, local textno. 3\n";
  struct Case {
    std::uint32_t flags;
    std::string screen;
  };
  const Case cases[] = {
      {0, "Text 1 " + Date() + " 91 bytes / Sysop Sysopsson\nMottagare: Möte\nÄrende: Rot\n\n"_cp437 + body +
              "(Text 1 av Sysop Sysopsson)\n(Kommentar i text 2 av Zuv Zuvsson)\n" + deleted},
      {FlagBit(UserFlag::kShortHeaders),
       "1 (0.09kB) " + Date() + " Sysop Sysopsson\nM: Möte\n=> Rot\n\n"_cp437 + body +
           "-> Sysop Sysopsson\n>> 2 av Zuv Zuvsson\n" + deleted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    SwitchTo(kUser, c.flags);
    DisplayedText shown;
    EXPECT_EQ(Show(root, {}, &shown), OnLine(c.screen));
    EXPECT_EQ(shown.comments, (std::vector<std::uint16_t>{seen, 2, gone})) << "the whole list, for the reading order";
  }
  SwitchTo(kUser, FlagBit(UserFlag::kClearScreen));
  // The form feed comes before everything else, and the rest must be the same as without the flag.
  EXPECT_EQ(Show(root), "\f" + OnLine(cases[0].screen)) << "the screen cleared first";
  DisplayRequest noteOnly;
  noteOnly.bodyOnly = true;
  // The clear-screen flag is still set here, yet no form feed is expected. The deleted comment is
  // still reported, but the readable one is not.
  EXPECT_EQ(Show(root, noteOnly), OnLine(body + deleted))
      << "a body alone has no header and no footer, and leaves the screen to the lines above it";
}

// Local text numbers go up to 65535: one past 32767 is named as it is.
TEST_F(TextDisplayTest, AGoneCommentAbove32767IsNamedUnsigned) {
  const std::uint16_t root = Store(Header(1, "Rot"), {kMeeting}, "Hej\r");
  // Adds a comment index straight to the header's list. No such text exists, so it counts as gone
  // by the range test alone. Printed as a signed 16-bit number it would come out as -25536.
  Rewrite(root, [](common::TextHeader& h) { h.Rpl[h.RplCount++] = 40000; });
  EXPECT_NE(Show(root).find(OnLine("%%% Reply is deleted, local textno. 40000\n")), std::string::npos) << Seen();
}

TEST_F(TextDisplayTest, AllOfItAskedForShowsTheDateInIsoFormAndAnInterruptedBodySaysSo) {
  const std::uint16_t recent = Store(Header(1, "Ny"), {kMeeting}, "Hej\rigen\r");
  // A recent date is needed, because kWritten reads the same with and without the ISO request and
  // would not show the difference.
  const std::uint32_t written = platform::NowSeconds() - 60;
  Rewrite(recent, [written](common::TextHeader& h) { h.Written = written; });
  const std::string iso = OnLine("Text 1 " + text::DateTimeText(written, false) + " 9 bytes / Sysop Sysopsson\n");
  EXPECT_NE(Show(recent).substr(0, iso.size()), iso) << "a minute ago reads as a day and a time";
  DisplayRequest all;
  all.fullHeader = all.isoDates = all.noPaging = true;
  EXPECT_EQ(Show(recent, all).substr(0, iso.size()), iso);

  // Set before the display starts, so no body line gets out. Header, notice and footer are still
  // expected, and Show still requires the result kShown.
  terminal::ProcessOutput().State().outputAborted = true;  // the caller stopped the output
  const std::string screen = Show(recent);
  EXPECT_EQ(screen.find("Hej"), std::string::npos) << screen;
  // The first line end closes the header's empty line and the second belongs to the notice itself.
  EXPECT_NE(screen.find(OnLine("\n\n(Avbruten)\n(Text 1 av Sysop Sysopsson)\n")), std::string::npos) << screen;
}

TEST_F(TextDisplayTest, ControlLinesAreShownOnlyToUsersWhoAskForThem) {
  // The SEEN-BY line has to follow the origin line, since before it the line would be shown to
  // everyone.
  const std::uint16_t echo = Store(Header(1, "Eko"), {kMeeting},
                                   "\x01MSGID: 2:201/100 1234abcd\rHej\r * Origin: Borta (2:201/100)\r"
                                   "SEEN-BY: 201/100 200\r");
  struct Case {
    std::uint32_t flags;
    bool kludge, seenBy;
  };
  const Case cases[] = {
      {0, false, false},
      {FlagBit(UserFlag::kFidonetInfo), true, false},
      {FlagBit(UserFlag::kSeenBy), false, true},
      {FlagBit(UserFlag::kFidonetInfo) | FlagBit(UserFlag::kSeenBy), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    SwitchTo(kUser, c.flags);
    const std::string screen = Show(echo);
    EXPECT_EQ(screen.find("@MSGID: 2:201/100 1234abcd\r\n") != std::string::npos, c.kludge) << screen;
    EXPECT_EQ(screen.find("SEEN-BY: 201/100 200\r\n") != std::string::npos, c.seenBy) << screen;
    // Holds in all four cases: the kludge is either hidden or shown with "@" in place of the SOH.
    EXPECT_EQ(screen.find('\x01'), std::string::npos) << "a kludge's SOH never reaches the caller";
    EXPECT_NE(screen.find("Hej\r\n * Origin: Borta (2:201/100)\r\n"), std::string::npos) << screen;
  }
}

TEST_F(TextDisplayTest, ALetterIsMarkedReadForItsReceiverOnly) {
  for (std::uint16_t u = 4; u <= 8; ++u) MakeUser(u, "Mottagare " + std::to_string(u));
  struct Case {
    const char* what;
    std::vector<std::uint16_t> receivers;
    std::size_t position;  // of kUser's entry
  };
  // The same rule is tried for both places a receiver can be stored. Position is kUser's place in
  // the list, 1 of two entries and 6 of seven, counted from 0.
  const Case cases[] = {
      {"in the header", {1, kUser}, 1},
      {"in the spill block", {1, 4, 5, 6, 7, 8, kUser}, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwitchTo(1);
    const std::uint16_t letter = Store(Header(1, "Brev"), c.receivers, "Hej\r");

    SwitchTo(kOther);
    // Taken after the log-in, so that the comparison covers the display and nothing the change of
    // user may have written.
    const auto before = StoreFiles();
    Show(letter);
    EXPECT_EQ(StoreFiles(), before) << "a reader who is no receiver changes nothing";

    SwitchTo(kUser);
    const std::string first = Show(letter);
    // The line end straight after the name shows that "(läst)" is absent: the header is built
    // before the mark is set, so the receiver sees the letter as unread the first time.
    EXPECT_NE(first.find(OnLine("Mottagare: Zuv Zuvsson\n")), std::string::npos) << first;
    std::vector<std::uint16_t> stored;
    Fetch(letter, &stored);
    std::vector<std::uint16_t> expected = c.receivers;
    // The mark is a flag within the entry, beside the user number. Comparing whole lists also
    // proves that the other receivers' entries stayed as they were.
    expected[c.position] |= common::kReceiverRead;
    EXPECT_EQ(stored, expected) << "only the reader's own entry";

    SwitchTo(kOther);
    const std::string later = Show(letter);
    EXPECT_NE(later.find(OnLine("Mottagare: Zuv Zuvsson (läst)\n"_cp437)), std::string::npos) << later;
    EXPECT_NE(later.find(OnLine("Mottagare: Sysop Sysopsson\n")), std::string::npos) << later;
  }
}

TEST_F(TextDisplayTest, ARefusedTextShowsWhyAndChangesNothing) {
  struct Case {
    // A function, because the text has to be stored inside the loop, after the writer has logged
    // in and before the snapshot is taken.
    const char* what;
    std::function<std::uint16_t()> make;
    std::string ending;
  };
  const Case cases[] = {
      {"beyond the store", [] { return static_cast<std::uint16_t>(board::Board().system.record.TextCount); },
       "Texten är raderad.\n"_cp437},
      {"deleted",
       [this] {
         const std::uint16_t i = Store(Header(1, "Borta"), {kUser}, "Hej\r");
         // Header and GIT are both marked here; the display refuses on the GIT before it reads the
         // header.
         Rewrite(i, [](common::TextHeader& h) { h.TextFlags |= common::kTextDeleted; });
         board::Board().system.git.MarkDeleted(i);
         return i;
       },
       "Texten är raderad.\n"_cp437},
      {"not readable", [this] { return Store(Header(1, "Hemligt"), {kClosed}, "Hej\r"); },
       "Du har inte rätt att läsa texten.\n"_cp437},
      {"another number in the GIT",
       [this] {
         const std::uint16_t i = Store(Header(1, "Fel"), {kUser}, "Hej\r");
         // This is the third text stored in the loop, as the first case stores none. The GIT
         // therefore says 3 and the header 3 + 5 = 8, as in the message.
         Rewrite(i, [](common::TextHeader& h) { h.Gn += 5; });
         return i;
       },
       "%%% Fatal error in mDispHeader()\n    l2Global(ln) = 3 head->Gn = 8\n"},
      {"no body",
       [this] {
         const std::uint16_t i = Store(Header(1, "Tom"), {kUser}, "Hej\r");
         // The one refusal that comes after the header is printed, which is why only the end of
         // the output is compared.
         Rewrite(i, [](common::TextHeader& h) { h.BodyPos = common::kInvalidBodyPos; });
         return i;
       },
       "Ärende: Tom\n\n%%% Invalid message offset\n"_cp437},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SwitchTo(1);
    const std::uint16_t index = c.make();
    SwitchTo(kUser);
    const auto before = StoreFiles();
    ClearSeen();
    // Called directly, since Show would report a refused text as a failure.
    const DisplayedText shown = DisplayText(index, {});
    EXPECT_EQ(shown.result, DisplayResult::kRefused);
    const std::string ending = OnLine(c.ending);
    // Stops the test before the subtraction below, which is unsigned and would wrap round if the
    // output were shorter than the ending.
    ASSERT_GE(Seen().size(), ending.size()) << Seen();
    EXPECT_EQ(Seen().substr(Seen().size() - ending.size()), ending);
    // In the last two cases kUser is a receiver of the letter, so a mark set too early would show
    // up here.
    EXPECT_EQ(StoreFiles(), before) << "not even the receiver's read mark";
  }
}

TEST_F(TextDisplayTest, TheFileHeaderIsTheLongFormWithoutColours) {
  const std::uint16_t root = Store(Header(1, "Rot"), {kMeeting}, "Hej\r");
  // The receiver flagged as a copy is listed under "Kopia" and not under "Mottagare".
  const std::uint16_t comment = Store(CommentTo(root, kUser, "Svar"), {kMeeting, kUser | common::kReceiverCopy}, "Ja\r");
  SwitchTo(kUser, FlagBit(UserFlag::kShortHeaders));
  // Short headers and colours are both switched on, and the file form must ignore them: the
  // expected text is long and holds no colour codes.
  terminal::ProcessOutput().SetTerminal({1, 24, 1, terminal::kTermColours, 5});  // a colour terminal
  std::vector<std::uint16_t> receivers;
  const common::TextHeader h = Fetch(comment, &receivers);
  const std::string expected = "Text 2 " + Date() + " 3 bytes / Zuv Zuvsson\nKommentar till text 1 av Sysop Sysopsson\n"
                               "Mottagare: Möte\nKopia    : Zuv Zuvsson\nÄrende: Svar\n\n"_cp437;
  ClearSeen();
  EXPECT_EQ(HeaderFileText(comment, h, receivers), expected);
  // Without an index the line starts at the date, and the subject line is left out although the
  // header has a subject.
  EXPECT_EQ(HeaderFileText(kUnstoredText, h, receivers),
            Date() + " 3 bytes / Zuv Zuvsson\nKommentar till text 1 av Sysop Sysopsson\n"
                     "Mottagare: Möte\nKopia    : Zuv Zuvsson\n\n"_cp437)
      << "a text not saved yet: no number, no subject";

  {
    // The stream lives only in this block, so it is closed before the file is read back below.
    std::optional<platform::Stream> out = platform::Stream::Open("kopia.txt", "wb");
    ASSERT_TRUE(out);
    EXPECT_TRUE(WriteHeaderToFile(comment, h, receivers, *out));
  }
  std::ifstream in("kopia.txt", std::ios::binary);
  std::ostringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), expected);
  EXPECT_EQ(Seen(), "") << "nothing of the file form reaches the caller";

  // On the screen the same words, the author and the subject highlighted.
  HeaderRequest request;
  request.index = comment;
  std::vector<std::string> highlighted;
  // The loop binds to a member of the returned object, which keeps that temporary alive until the
  // loop ends.
  for (const HeaderPiece& p : BuildHeaderLines(h, receivers, request).pieces)
    if (p.slot == 1) highlighted.push_back(p.text);
  // The author comes first and then the subject, each with its line end. The commented text's
  // author is in the header too but must not be highlighted.
  EXPECT_EQ(highlighted, (std::vector<std::string>{"Zuv Zuvsson\n", "Svar\n"}));
}

}  // namespace
}  // namespace kvix::reading
