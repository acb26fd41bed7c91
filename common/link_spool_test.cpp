// The link spool on real files: both programs' record layouts at their
// offsets, linking across spool blocks, and lists that stay in their room
// until they outgrow it.
#include "common/link_spool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/store_test_fixture.h"

namespace common {
namespace {

class LinkSpoolTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    std::filesystem::create_directory(kSpoolDir);
    MakeUser(1, "Kalle Anka");
    for (std::uint16_t n = 513; n < 520; ++n) MakeConference(n, "E" + std::to_string(n));
    system.TopConf = 519;
    system.GitCapacity = 3000;
    git = Git(3000);
    SaveSystem(system, &git);
  }

  std::uint16_t Import(std::uint16_t conference) {
    TextHeader h;
    h.TextFlags = kTextImported;
    h.RcvCount = 1;
    h.Rcv[0] = conference;
    return *texts.AddImportedText(h, "Hej\r");
  }

  std::string printed;
  TossLinkSpool spool{[this](std::string_view t) { printed += t; }};
};

TEST_F(LinkSpoolTest, RecordsOfBothWritersLieAtTheirOffsets) {
  {
    TossLinkSpool toss([](std::string_view) {});
    toss.SpoolLink(/*index=*/0x1234, /*conference=*/0x0201);
  }  // closing the stream writes the record
  EXPECT_EQ(FileBytes(kLinkSpoolFile),
            (std::vector<std::byte>{std::byte{0x01}, std::byte{0x02}, std::byte{0x34}, std::byte{0x12}}));

  system.TopConf = 0x0203;
  ReceiverSpool repair(system, [](std::string_view) {});
  repair.SpoolReceiver(/*index=*/0x0102, /*receiver=*/0x0203);
  repair.Flush();
  EXPECT_EQ(FileBytes(kLinkSpoolFile),
            (std::vector<std::byte>{std::byte{0x02}, std::byte{0x01}, std::byte{0x03}, std::byte{0x02}}));
  EXPECT_EQ(repair.Expected(0x0203), 1u);
}

// 2500 texts alternate between two echoes, so both conferences span the two
// blocks the spool is read in; an erased conference in between is skipped.
TEST_F(LinkSpoolTest, ARunsTextsAreLinkedAcrossBlocksAndNumberedInTheGit) {
  for (int k = 0; k < 3; ++k) Write({513});  // the board's texts 0-2, numbers 1-3
  SaveSystem(system, &git);
  ClearDirty();
  std::uint32_t nextTextOfGit = system.NextText;

  ConferenceRecord erased = Load(515, kConfRecord);
  erased.ConfFlags |= kConfErased;
  erased.ConfDirty = kConfRecordChanged;
  confs.ucSaveConf(515, erased, true);

  std::vector<std::uint16_t> expected513{0, 1, 2}, expected514;
  for (int k = 0; k < 2500; ++k) {
    const std::uint16_t conference = k % 2 == 0 ? 513 : 514;
    const std::uint16_t index = Import(conference);
    spool.SpoolLink(index, conference);
    (conference == 513 ? expected513 : expected514).push_back(index);
    if (k == 1200) spool.SpoolLink(Import(515), 515);
  }
  spool.LinkSpool(system, nextTextOfGit);

  EXPECT_EQ(printed.substr(0, 10), "\xFE Linking ");
  EXPECT_NE(printed.find("\r\nError in mLink(), conf 515 is erased\r\n"), std::string::npos);
  EXPECT_EQ(printed.substr(printed.size() - 3), " \r\n");
  EXPECT_FALSE(std::filesystem::exists(kLinkSpoolFile));
  confs.ResetConfCache();
  EXPECT_EQ(*Load(513).TextList, expected513);
  EXPECT_EQ(*Load(514).TextList, expected514);
  EXPECT_EQ(Load(515, kConfRecord).ConfTexts, 0);

  EXPECT_EQ(nextTextOfGit, system.NextText);
  const Git onDisk = LoadGit(system);
  for (std::size_t i = 0; i < system.TextCount; ++i) ASSERT_EQ(onDisk.Raw(i), i + 1) << i;
  EXPECT_TRUE(SaveSys(system, nextTextOfGit));
  EXPECT_FALSE(LockPresent(kDirtyLockFile));
}

TEST_F(LinkSpoolTest, ARunThatStoredNothingTouchesNothing) {
  const auto head = FileBytes(kConfHeadFile), msg = FileBytes(kConfMsgFile),
             sys = FileBytes(std::string(kSystemFile).c_str());
  std::uint32_t nextTextOfGit = system.NextText;
  spool.LinkSpool(system, nextTextOfGit);
  EXPECT_TRUE(printed.empty());
  EXPECT_FALSE(std::filesystem::exists(kLinkSpoolFile));
  EXPECT_EQ(FileBytes(kConfHeadFile), head);
  EXPECT_EQ(FileBytes(kConfMsgFile), msg);
  EXPECT_EQ(FileBytes(std::string(kSystemFile).c_str()), sys);
}

// A list is rewritten in place while its room of whole 16-entry blocks
// suffices and moves to the end of "dat/confmsg.dat" when it does not.
TEST_F(LinkSpoolTest, ListsStayInTheirRoomUntilTheyOutgrowIt) {
  struct Case { int before, added; bool moves; };
  for (const Case c : {Case{0, 15, false}, {0, 16, true}, {14, 1, false}, {15, 1, true}, {16, 20, true}}) {
    SCOPED_TRACE(testing::Message() << c.before << "+" << c.added);
    const std::uint16_t conference = 516;
    for (int k = 0; k < c.before; ++k) Write({conference});
    confs.ResetConfCache();
    const std::uint32_t oldPos = Load(conference, kConfRecord).TextListPos;
    std::uint32_t nextTextOfGit = system.NextText;
    std::vector<std::uint16_t> expected = *Load(conference).TextList;
    TossLinkSpool run([](std::string_view) {});
    for (int k = 0; k < c.added; ++k) {
      const std::uint16_t index = Import(conference);
      run.SpoolLink(index, conference);
      expected.push_back(index);
    }
    run.LinkSpool(system, nextTextOfGit);
    confs.ResetConfCache();
    const ConferenceRecord after = Load(conference);
    EXPECT_EQ(*after.TextList, expected);
    EXPECT_EQ(after.TextListPos != oldPos, c.moves);
    // Start the next case with an empty list of its own.
    ConferenceRecord fresh = Load(conference, kConfTextList);
    fresh.TextList->clear();
    fresh.ConfTexts = 0;
    fresh.ConfDirty = kConfRecordChanged | kConfTextListChanged | kConfTextListMoves;
    confs.ucSaveConf(conference, fresh, true);
  }
}

}  // namespace
}  // namespace common
