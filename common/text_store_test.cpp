// Texts on real files in a scratch system directory: receivers and comments
// spilling in blocks of five, adding a text, a failed body changing nothing,
// and a short body file ending the run.
#include "common/text_store.h"

#include <gtest/gtest.h>

#include "common/store_test_fixture.h"

namespace common {
namespace {

// Runs the text store against real files: each test saves texts through the store, reads them back
// with mGetHeader or ReadBody, and checks file sizes and stored positions as well as the lists,
// since a list can read back correctly from the wrong place. The scenarios depend on order,
// because text indices, global numbers and spill offsets all follow from what was written earlier
// in the same test. Most tests fetch through one helper that expects success; refusals and fatal
// reports are provoked by calling the store directly.
class TextStoreTest : public StoreTest {
 protected:
  // The conferences run from 513 to 539, enough for the largest receiver list (25 entries, 513 to
  // 537). The slash in the first user's name gives AddText something to cut from the author name.
  void SetUp() override {
    StoreTest::SetUp();
    MakeUser(1, "Kalle Anka / Ankeborg");
    MakeUser(2, "Musse Pigg");
    for (std::uint16_t n = 513; n < 540; ++n) MakeConference(n, "M" + std::to_string(n));
  }

  std::vector<std::uint16_t> Receivers(std::size_t count) {
    std::vector<std::uint16_t> r;
    for (std::size_t i = 0; i < count; ++i) r.push_back(static_cast<std::uint16_t>(513 + i));
    return r;
  }

  // A failed fetch is recorded but does not stop the test, so the header returned after one holds
  // nothing meaningful.
  TextHeader Header(std::uint16_t index, std::vector<std::uint16_t>* rcv = nullptr,
                    std::vector<std::uint16_t>* rpl = nullptr) {
    TextHeader h;
    EXPECT_TRUE(texts.mGetHeader(index, h, kTextHeader | kTextReceivers | kTextComments, rcv, rpl));
    return h;
  }
};

TEST_F(TextStoreTest, ReceiversBeyondTheFifthSpillInBlocksOfFive) {
  struct Case { std::size_t receivers; std::uintmax_t spillBytes; };
  std::uintmax_t total = 0;
  // The room always exceeds the spilled count: 6 receivers spill 1 entry into 5 slots (10 bytes),
  // while 10 spill 5 and already take 10 slots (20 bytes), the same as 11. With 25, 20 entries
  // take 25 slots, or 50 bytes.
  for (const Case& c : {Case{1, 0}, {5, 0}, {6, 10}, {10, 20}, {11, 20}, {25, 50}}) {
    SCOPED_TRACE(c.receivers);
    const std::uint32_t gn = Write(Receivers(c.receivers));
    ASSERT_NE(gn, 0u);
    total += c.spillBytes;
    EXPECT_EQ(SizeOf(kSpillRcvFile), total);
    std::vector<std::uint16_t> rcv;
    const TextHeader h = Header(static_cast<std::uint16_t>(system.TextCount - 1), &rcv);
    EXPECT_EQ(h.RcvCount, c.receivers);
    EXPECT_EQ(rcv, Receivers(c.receivers));
    for (std::uint16_t conf : rcv) EXPECT_EQ(Load(conf).TextList->back(), system.TextCount - 1);
  }
}

TEST_F(TextStoreTest, CommentsSpillMoveEveryFifthAndStopAtFifty) {
  Write({513});
  std::vector<std::uint16_t> expected;
  std::uint32_t spillPos = 0;
  // One round more than the list can hold: the 51st comment must save normally yet leave the
  // parent's list alone.
  for (std::size_t n = 1; n <= 51; ++n) {
    SCOPED_TRACE(n);
    const auto spillBefore = SizeOf(kSpillRplFile);
    ASSERT_NE(Write({514}, "Svar\r", 0), 0u);
    const auto index = static_cast<std::uint16_t>(system.TextCount - 1);
    if (n <= 50) expected.push_back(index);
    std::vector<std::uint16_t> rpl;
    const TextHeader parent = Header(0, nullptr, &rpl);
    EXPECT_EQ(rpl, expected);
    EXPECT_EQ(Header(index).Parent, 0);  // the 51st is still a comment by its Parent
    // Unlike receivers, comments get no spare block when one is exactly full: the 10th fills the
    // first 5 slots, and only the 11th moves the list to a room of 10 at the end of the file.
    const bool newBlock = n > 5 && n <= 50 && (n - 6) % 5 == 0;  // the 6th, 11th, ...
    if (newBlock) {
      EXPECT_EQ(parent.RplSpillPos, spillBefore);
      spillPos = parent.RplSpillPos;
    } else {
      EXPECT_EQ(SizeOf(kSpillRplFile), spillBefore);
      if (n > 5) {
        EXPECT_EQ(parent.RplSpillPos, spillPos);
      }
    }
  }
  EXPECT_EQ(Header(0).RplCount, 50);
}

TEST_F(TextStoreTest, ReceiverChangesGrowAtTheEndAndShrinkInPlace) {
  Write(Receivers(5));
  TextHeader h = Header(0);
  texts.WriteReceivers(0, h, Receivers(6));
  std::vector<std::uint16_t> rcv;
  h = Header(0, &rcv);
  EXPECT_EQ(rcv, Receivers(6));
  EXPECT_EQ(h.RcvSpillPos, 0u);
  EXPECT_EQ(SizeOf(kSpillRcvFile), 10u);
  // These 2 spilled entries occupy bytes 10 to 19, directly behind the first text's block, so
  // growing that block in place would overwrite them.
  Write(Receivers(7));  // another text's block follows
  h = Header(0);
  texts.WriteReceivers(0, h, Receivers(11));  // needs 10 slots: moves
  h = Header(0, &rcv);
  EXPECT_EQ(rcv, Receivers(11));
  EXPECT_EQ(h.RcvSpillPos, 20u);
  // Shrinking keeps both the position and the file size: 20 bytes of old blocks plus the 10-slot
  // room at offset 20 make 40.
  texts.WriteReceivers(0, h, Receivers(7));  // fits the 10 slots: in place
  h = Header(0, &rcv);
  EXPECT_EQ(rcv, Receivers(7));
  EXPECT_EQ(h.RcvSpillPos, 20u);
  EXPECT_EQ(SizeOf(kSpillRcvFile), 40u);
  std::vector<std::uint16_t> second;
  // The neighbour's list must have survived both the move and the rewrite.
  Header(1, &second);
  EXPECT_EQ(second, Receivers(7));
}

TEST_F(TextStoreTest, AddTextFillsTheHeaderGitAndLists) {
  session.user = 1;
  const std::string body(9000, 'x');  // more than two pieces of the reader
  TextHeader h;
  h.Author = 1;
  h.TextFlags = kTextNetmail;
  const std::uint32_t gn =
      texts.AddText(h, std::vector<std::uint16_t>{1, 513}, [&](BodyAppender& out) { return out.Append(body); });
  EXPECT_EQ(gn, 1u);
  EXPECT_EQ(system.TextCount, 1);
  EXPECT_EQ(system.NextText, 2u);
  EXPECT_EQ(git.GitNumber(0).number, 1u);
  EXPECT_TRUE(std::filesystem::exists("dirty.lck"));
  const TextHeader stored = Header(0);
  EXPECT_EQ(stored.AuthorName, "Kalle Anka");
  EXPECT_EQ(stored.Gn, 1u);
  EXPECT_EQ(stored.BodyPos, 0u);
  EXPECT_EQ(stored.BodyLength, 9000);
  EXPECT_EQ(SizeOf(kMsgTxtFile), 9001u);  // with its closing NUL
  // One 16-bit text index was queued, because the header carries the netmail flag.
  EXPECT_EQ(SizeOf(kNetmailQueueFile), 2u);
  EXPECT_EQ(*Load(1).TextList, std::vector<std::uint16_t>{0});
  EXPECT_EQ(*Load(513).TextList, std::vector<std::uint16_t>{0});
  EXPECT_EQ(session.written, std::vector<std::uint16_t>{0});
  EXPECT_EQ(session.textsWritten, 1);

  std::vector<std::size_t> pieces;
  std::string read;
  texts.ReadBody(stored, [&](std::span<const std::byte> piece) {
    pieces.push_back(piece.size());
    for (std::byte b : piece) read.push_back(static_cast<char>(b));
  });
  // The pieces add up to 9000, so the closing NUL in the file is not handed to the sink.
  EXPECT_EQ(pieces, (std::vector<std::size_t>{4095, 4095, 810}));
  EXPECT_EQ(read, body);
}

TEST_F(TextStoreTest, AFailedBodyChangesNoListOrCounter) {
  Write({513});
  const auto before = Header(0);
  TextHeader h;
  h.Author = 2;
  h.Parent = 0;
  EXPECT_EQ(texts.AddText(h, std::vector<std::uint16_t>{514}, [](BodyAppender&) { return false; }), 0u);
  EXPECT_EQ(system.TextCount, 1);
  EXPECT_EQ(Header(0).RplCount, before.RplCount);
  EXPECT_EQ(Load(514).ConfTexts, 0);
  // Index 1 and number 2 are still free because the abandoned save advanced neither TextCount nor
  // NextText.
  EXPECT_EQ(Write({514}), 2u);  // the next text takes the place
  EXPECT_EQ(Header(1).BodyLength, 4);
}

TEST_F(TextStoreTest, InvalidIndicesAndCountsAreReportedNotFollowed) {
  Write({513});
  Write({513}, "Tva\r");
  git.MarkDeleted(1);
  TextHeader h;
  EXPECT_FALSE(texts.mGetHeader(2, h, kTextHeader));  // TextCount
  EXPECT_FALSE(texts.mGetHeader(1, h, kTextHeader));  // deleted
  h = Header(0);
  h.RcvCount = 26;
  h.RplCount = 60;  // more than a list ever holds: read as 50, never past them
  h.RplSpillPos = 0;
  EXPECT_TRUE(texts.ReadReceivers(h).empty());
  EXPECT_EQ(h.RcvCount, 0);
  // The message names the global number, 1, not the index, 0.
  EXPECT_EQ(session.printed, "Error in message 1, wrong n.o receivers. (26)\n");
  // Fifty comments spill 45 entries of 2 bytes, exactly 90. Following the count of 60 would need
  // 110 bytes and end the program on a short read.
  std::filesystem::resize_file(kSpillRplFile, 90);
  EXPECT_EQ(texts.ReadComments(h).size(), 50u);
  h.BodyPos = kInvalidBodyPos;
  texts.ReadBody(h, [](std::span<const std::byte>) { ADD_FAILURE(); });
  EXPECT_NE(session.printed.find("%%% Invalid message offset\n"), std::string::npos);
}

TEST_F(TextStoreTest, ImportedTextsKeepKludgesAndCutImpossibleLinks) {
  std::array<std::uint8_t, 256> upper{};
  for (std::size_t i = 0; i < 256; ++i) upper[i] = static_cast<std::uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
  TextHeader h;
  h.RcvCount = 1;
  h.Rcv[0] = 520;
  h.Written = 12345;
  // The first import gets index 0, so 5 cannot be an older text; the link is dropped but the text
  // is still saved.
  h.Parent = 5;  // not below the new index
  const auto index = texts.AddImportedText(h, "\x01MSGID: 2:200/1 abc\rhej\r\r", upper);
  ASSERT_EQ(index, 0);
  EXPECT_EQ(session.printed, "\nCan't link to msg 5\r\n");
  EXPECT_EQ(system.TextCount, 1);
  EXPECT_EQ(system.NextText, 2u);
  TextHeader stored = Header(0);
  EXPECT_EQ(stored.Parent, kNoParent);
  EXPECT_EQ(stored.Written, 12345u);
  std::string body;
  texts.ReadBody(stored, [&](std::span<const std::byte> p) {
    for (std::byte b : p) body.push_back(static_cast<char>(b));
  });
  // The table skips the ^A line, so "abc" stays lower case while "hej" is converted, and the
  // doubled return at the end is stored as one.
  EXPECT_EQ(body, "\x01MSGID: 2:200/1 abc\rHEJ\r");

  TextHeader reply;
  reply.RcvCount = 1;
  reply.Rcv[0] = 520;
  reply.Parent = 0;
  // Giving the stored parent an author first shows that the reply's ParentAuthor is taken from the
  // parent's header during the import.
  stored.Author = 2;
  texts.PutHeader(0, stored);
  ASSERT_EQ(texts.AddImportedText(reply, "svar\r"), 1);
  EXPECT_EQ(Header(1).ParentAuthor, 2);
  std::vector<std::uint16_t> rpl;
  Header(0, nullptr, &rpl);
  EXPECT_EQ(rpl, std::vector<std::uint16_t>{1});
}

TEST_F(TextStoreTest, AShortBodyFileEndsTheProgram) {
  Write({513}, "En lagom lang text\r");
  const TextHeader h = Header(0);
  // The header still promises 19 bytes, so the read must come up short.
  std::filesystem::resize_file(kMsgTxtFile, 5);
  // The exit happens in a child process, which keeps the test run alive; the report is sent to
  // stderr there because that is where the expected text is matched.
  EXPECT_EXIT(ReportToStderr(); texts.ReadBody(h, [](std::span<const std::byte>) {}),
              testing::ExitedWithCode(16), "To few bytes read");
}

}  // namespace
}  // namespace common
