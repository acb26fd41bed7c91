// Conferences on real files in a scratch system directory: where text and
// rights lists land when they grow, that neighbours survive, that the cache
// sees every save, and that a lost list ends the run with the fatal report.
#include "common/conference_store.h"

#include <fstream>

#include <gtest/gtest.h>

#include "common/store_test_fixture.h"
#include "common/text_list.h"
#include "platform/console/cp437_literal.h"

namespace common {

using namespace platform::cp437_literals;

namespace {

using ConferenceStoreTest = StoreTest;

// Half-open: `to` itself is left out, so Range(0, 15) gives 0 to 14, the fifteen texts a list
// holds after adding 0 to 14.
std::vector<std::uint16_t> Range(std::uint16_t from, std::uint16_t to) {
  std::vector<std::uint16_t> v;
  for (std::uint16_t i = from; i < to; ++i) v.push_back(i);
  return v;
}

TEST_F(ConferenceStoreTest, ReachingSixteenTextsMovesTheListAndSparesItsNeighbour) {
  MakeConference(513, "Kaffe");
  MakeConference(514, "Te");
  // The neighbour gets its five texts, 100 to 104, before the first list grows, so a list of 513
  // that ran past its space could be seen to damage them.
  for (std::uint16_t i = 0; i < 5; ++i) confs.mAddMsg(static_cast<std::uint16_t>(100 + i), 514);
  const std::uint32_t home = Load(513).TextListPos;

  struct Step { std::uint16_t count; bool moves; };
  // 16 and 32 are tried from both sides: the list stays put at 15, moves at 16, holds its new
  // place at 17 and 31, and moves again at 32.
  const Step steps[] = {{15, false}, {16, true}, {17, false}, {31, false}, {32, true}};
  std::uint16_t added = 0;
  std::uint32_t pos = home;
  // `added` carries over between steps, so the steps add 15, 1, 1, 14 and 1 texts. Both moving
  // steps add a single text, which pins the move to exactly that one.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.count);
    // Taken before the adds: at a moving step this old end of file is where the new list must
    // begin.
    const auto fileBefore = SizeOf(kConfMsgFile);
    while (added < step.count) confs.mAddMsg(added++, 513);
    const ConferenceRecord c = Load(513);
    EXPECT_EQ(c.ConfTexts, step.count);
    EXPECT_EQ(*c.TextList, Range(0, step.count));
    if (step.moves) {
      EXPECT_EQ(c.TextListPos, fileBefore);  // written at the end of the file
      // The file grows by the whole new allotment at two bytes a slot, not just by the slots in
      // use.
      EXPECT_EQ(SizeOf(kConfMsgFile), fileBefore + 2 * TextListSlots(step.count));
    } else {
      EXPECT_EQ(c.TextListPos, pos);
    }
    // Later steps compare with the latest place, so 17 and 31 must stay where 16 put the list.
    pos = c.TextListPos;
    EXPECT_EQ(*Load(514).TextList, Range(100, 105));  // the neighbour's list is intact
  }
  EXPECT_NE(pos, home);
}

// ExportMark is the list index of the last exported text. An insert at or before that index pulls
// the mark back to just before the new text; removing an earlier text shifts it down with the
// list.
TEST_F(ConferenceStoreTest, AnOlderTextGoesInPlaceAndCountsAsNotExported) {
  MakeConference(600, "Eko");
  for (std::uint16_t i : std::initializer_list<std::uint16_t>{0, 2, 4, 6, 8}) confs.mAddMsg(i, 600);
  ConferenceRecord c = Load(600);
  c.ExportMark = 3;  // texts 0-6 are exported
  // The mark is set directly in the record, so the test has to set the dirty bit itself before
  // saving.
  c.ConfDirty = kConfRecordChanged;
  confs.ucSaveConf(600, c, true);

  confs.mAddMsg(5, 600);
  c = Load(600);
  EXPECT_EQ(*c.TextList, (std::vector<std::uint16_t>{0, 2, 4, 5, 6, 8}));
  // Text 5 lands at index 3, where the mark stood, so the mark drops to 2, which is text 4. Text
  // 6, exported before, now counts as not exported too.
  EXPECT_EQ(c.ExportMark, 2);
  // Five adds while filling the conference and one for text 5.
  EXPECT_EQ(session.added[600], 6);

  confs.mSubMsg(0, 600);
  c = Load(600);
  EXPECT_EQ(*c.TextList, (std::vector<std::uint16_t>{2, 4, 5, 6, 8}));
  EXPECT_EQ(c.ConfTexts, 5);
  // With text 0 gone, text 4 has moved from index 2 to index 1, and the mark still points at it.
  EXPECT_EQ(c.ExportMark, 1);
  EXPECT_EQ(session.removed[600], 1);
  EXPECT_EQ(session.positionResets, 0);  // not the current conference
}

// While a conference is the session's current one, adds and removals change the session's record
// in memory. The files get the result when that record is saved.
TEST_F(ConferenceStoreTest, TheCurrentConferenceChangesInPlaceOnly) {
  MakeConference(513, "Kaffe");
  for (std::uint16_t i : std::initializer_list<std::uint16_t>{1, 3}) confs.mAddMsg(i, 513);
  ConferenceRecord current = Load(513);
  session.current = &current;
  session.currentNumber = 513;
  const auto fileBefore = SizeOf(kConfMsgFile);

  confs.mAddMsg(2, 513);
  EXPECT_EQ(*current.TextList, (std::vector<std::uint16_t>{1, 2, 3}));
  // Text 2 goes between 1 and 3, so the session is told of an insert at index 1.
  EXPECT_EQ(session.insertedAt, std::vector<std::size_t>{1});
  EXPECT_NE(current.ConfDirty & kConfTextListChanged, 0);
  ConferenceRecord copy = Load(513);  // loads see the session's copy
  EXPECT_EQ(*copy.TextList, *current.TextList);
  // The copy starts with no dirty bits although the session's record has unsaved changes; those
  // remain the session's to save.
  EXPECT_EQ(copy.ConfDirty, 0);

  confs.mSubMsg(1, 513);
  EXPECT_EQ(session.positionResets, 1);
  // With no current record, Load has to go to the stored list, which still lacks both changes.
  session.current = nullptr;
  EXPECT_EQ(*Load(513).TextList, (std::vector<std::uint16_t>{1, 3}));  // the files are unchanged
  confs.ucSaveConf(513, current, true);
  EXPECT_EQ(*Load(513).TextList, (std::vector<std::uint16_t>{2, 3}));
  // One text in and one out leaves two entries, as before, so the list fits its old place and the
  // file keeps its size.
  EXPECT_EQ(SizeOf(kConfMsgFile), fileBefore);
}

TEST_F(ConferenceStoreTest, ErasedConferencesAndMissingTextsAreRefused) {
  MakeConference(513, "Kaffe");
  // The report quotes the global number, not the index passed in: index 7 is printed as 1007.
  confs.SetGlobalNumbers([](std::uint16_t index) { return 1000u + index; });
  confs.mSubMsg(7, 513);
  EXPECT_EQ(session.printed, "%%% mSubMsg: Text 1007 finns ej i mötet.\n"_cp437);
  session.printed.clear();
  confs.mAddMsg(7, 700);  // never created: erased
  confs.mSubMsg(7, 700);
  EXPECT_EQ(session.printed,
            "%%% mAddMsg: Möte <700> är raderat.\n"_cp437
            "%%% mSubMsg: Möte <700> är raderat.\n"_cp437);
  EXPECT_EQ(Load(700).ConfTexts, 0);
}

// 768 is the highest number accepted; 769 and -1 give -1. Saving to number 0 is tested by
// comparing the whole head file before and after.
TEST_F(ConferenceStoreTest, NumbersOutsideTheRangeAreRefused) {
  ConferenceRecord c;
  EXPECT_EQ(confs.LoadConf(769, c, kConfTextList), -1);
  EXPECT_EQ(confs.LoadConf(-1, c, kConfRecord), -1);
  EXPECT_EQ(confs.LoadConf(768, c, kConfTextList), 0);
  std::ifstream in(kConfHeadFile, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(in)), {});
  // A real change with its dirty bit set, so that the save has something to write if it does not
  // refuse.
  c.Creator = 9;
  c.ConfDirty = kConfRecordChanged;
  confs.ucSaveConf(0, c, true);  // the default user's mailbox is never written
  std::ifstream again(kConfHeadFile, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);
}

TEST_F(ConferenceStoreTest, RightsListsFollowTheDefaultAndMoveAtTheEighthEntry) {
  MakeConference(513, "Kaffe", kRightsReadOnly);
  MakeConference(514, "Te", kRightsReadOnly);
  // A single entry, user 77 with rights 0, is stored for 514 so that the last check can tell
  // whether moving the list of 513 disturbed it.
  ConferenceRecord other = Load(514);
  confs.ucChangeRights(77, 0, other);
  confs.ucSaveConf(514, other, true);

  ConferenceRecord c = Load(513);
  confs.ucChangeRights(5, kRightsReadOnly, c);  // already the default
  EXPECT_EQ(c.ConfDirty, 0);
  const std::uint32_t home = c.RightsListPos;
  // User 5 gets an entry here as well, since the earlier call left none. The eighth entry marks
  // the list for a move, which takes place at the save.
  for (std::uint16_t u = 1; u <= 8; ++u) confs.ucChangeRights(u, 3, c);
  EXPECT_NE(c.ConfDirty & kConfRightsListMoves, 0);
  confs.ucSaveConf(513, c, true);
  c = Load(513);
  EXPECT_NE(c.RightsListPos, home);
  EXPECT_EQ(c.RightsCount, 8);
  confs.ucChangeRights(3, 3, c);  // same as its entry
  EXPECT_EQ(c.ConfDirty, 0);
  confs.ucChangeRights(3, kRightsReadOnly, c);  // back to default: entry goes
  confs.ucSaveConf(513, c, true);
  c = Load(513);
  EXPECT_EQ(c.RightsCount, 7);
  EXPECT_EQ(FindRights(*c.RightsList, 3), std::nullopt);
  // User 8 stood after the removed entry, so finding it shows that the rest of the list survived.
  EXPECT_EQ(FindRights(*c.RightsList, 8), 3);
  EXPECT_EQ(*Load(514).RightsList, (std::vector<RightsEntry>{{77, 0}}));
}

// The creator comes first, then operators, the minimum level, the user's own entry and last the
// conference default. Each case sets one of these against another.
TEST_F(ConferenceStoreTest, GetRightsFollowsCreatorOperatorEntryLevelAndErasure) {
  MakeConference(513, "Kaffe", kRightsOpen, /*creator=*/4);
  ConferenceRecord c = Load(513);
  c.MinLevel = 3;
  c.ConfDirty = kConfRecordChanged;
  confs.ucChangeRights(4, 1, c);  // the creator's entry does not count
  confs.ucChangeRights(6, 1, c);
  confs.ucSaveConf(513, c, true);

  struct Case { std::uint16_t user; std::uint8_t level; bool admin; std::uint8_t rights; };
  // User 4 has level 2, below the minimum 3, and an entry of 1, yet gets 31 as creator. User 6
  // gets the entry's 1, but 15 as operator at level 9. For user 7 the admin flag does not help at
  // level 2, while level 3 meets the minimum and gives the default.
  const Case cases[] = {
      {4, 2, false, 31}, {6, 5, false, 1}, {6, 9, true, 15}, {7, 2, false, 0},
      {7, 3, false, kRightsOpen}, {7, 2, true, 0}, {7, 10, true, 15},
  };
  for (const Case& k : cases) {
    // The level is a std::uint8_t, which would print as a character without the conversion.
    SCOPED_TRACE(testing::Message() << k.user << " level " << int(k.level));
    EXPECT_EQ(confs.GetRights(k.user, k.level, 513, k.admin), k.rights);
  }
  // The parentheses round the name mark the conference as erased; even its creator then gets 0.
  names.SetName(513, "(Kaffe)");
  EXPECT_EQ(confs.GetRights(4, 2, 513, false), 0);
  EXPECT_EQ(confs.GetRights(6, 9, 513, true), 15);  // operators skip the erased check

  session.user = 7;
  session.rights[513] = 2;  // the session's cached value wins without the check
  EXPECT_EQ(confs.GetRights(7, 3, 513, false), 2);
  // With the last argument true the cached 2 is passed over: the rights are worked out again, come
  // to 0 because the conference is erased, and replace the cached value.
  EXPECT_EQ(confs.GetRights(7, 3, 513, true), 0);
  EXPECT_EQ(session.rights[513], 0);
}

TEST_F(ConferenceStoreTest, TheCacheSeesEverySave) {
  MakeConference(513, "Kaffe");
  MakeConference(514, "Te");
  MakeConference(515, "Saft");
  // Three conferences are loaded to be kept, 515 last, so that 515 is still cached and 513 is not
  // when the adds come. Both must read back with their new text.
  for (std::uint16_t n : std::initializer_list<std::uint16_t>{513, 514, 515}) Load(n, kConfTextList | kConfKeep);
  confs.mAddMsg(9, 515);
  confs.mAddMsg(8, 513);  // not cached any more: read from the files
  EXPECT_EQ(*Load(515, kConfTextList | kConfKeep).TextList, std::vector<std::uint16_t>{9});
  EXPECT_EQ(*Load(513, kConfTextList).TextList, std::vector<std::uint16_t>{8});
  // The same check for an add made between OpenConfFiles and CloseConfFiles.
  confs.OpenConfFiles();
  confs.mAddMsg(10, 515);
  confs.CloseConfFiles();
  EXPECT_EQ(*Load(515, kConfTextList).TextList, (std::vector<std::uint16_t>{9, 10}));
  // After the reset the list must come from the files, which shows that text 10 was stored and not
  // just cached.
  confs.ResetConfCache();
  EXPECT_EQ(*Load(515, kConfTextList).TextList, (std::vector<std::uint16_t>{9, 10}));
}

TEST_F(ConferenceStoreTest, ALostListEndsTheProgramWithTheReport) {
  MakeConference(513, "Kaffe");
  for (std::uint16_t i = 0; i < 16; ++i) confs.mAddMsg(i, 513);  // moved to the file's end
  // The moved list is the last thing in the file, so the cut takes away part of it while the
  // record still promises 16 texts.
  std::filesystem::resize_file(kConfMsgFile, SizeOf(kConfMsgFile) - 40);
  ConferenceRecord c;
  // EXPECT_EXIT runs the statement in a child process and matches its stderr, hence the call to
  // ReportToStderr() inside the statement. Code 16 is the one KvixPolicy() gives for a short read
  // and for a failed open.
  EXPECT_EXIT(ReportToStderr(); (void)confs.LoadConf(513, c, kConfTextList), testing::ExitedWithCode(16),
              "To few bytes read");
  std::filesystem::remove(kConfHeadFile);
  EXPECT_EXIT(ReportToStderr(); (void)confs.LoadConf(514, c, kConfRecord), testing::ExitedWithCode(16),
              "File 'dat/confhead.dat'");
}

}  // namespace
}  // namespace common
