// The repair on real stores an interrupted run could leave: numbers kept in
// the run's range, broken texts deleted, impossible links cut, the MSGID
// index and the text lists rebuilt, and a second repair changing nothing.
#include "common/store_repair.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/file/byte_order.h"
#include "common/crc16.h"
#include "common/link_spool.h"
#include "common/rot_sum.h"
#include "common/store_check.h"
#include "common/store_test_fixture.h"
#include "common/text_list.h"

namespace common {
namespace {

// Damages small stores on disk in the ways a crash could and checks what fixGit makes of them. A
// test normally writes texts through the fixture, alters headers or files behind the store's back,
// calls Repair, then compares the printed lines, the files and the `system` and `git` members,
// which Repair replaces with the repaired copies. Since Repair starts from the record on disk, a
// change to `system` counts only after SaveSystem. Many tests end with CheckStore as a second
// opinion on the whole store.
class StoreRepairTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    MakeUser(1, "Kalle Anka");
    MakeUser(2, "Musse Pigg");
    for (std::uint16_t n = 513; n < 540; ++n) MakeConference(n, "M" + std::to_string(n));
    system.TopConf = 539;
    // Repair decodes the record from disk, so `TopConf` must be saved here or the repair would not
    // see it.
    SaveSystem(system, &git);
  }

  // What the next start of the board does after a crash: the record and the
  // GIT as they are on disk, then the repair.
  std::string Repair() {
    texts.CloseTextFiles();
    File sys = Open(kSystemFile, OpenMode::kReadOnly);
    std::array<std::byte, kSystemRecordSize> raw{};
    Get(sys, raw, 0);
    SystemRecord onDisk = DecodeSystem(raw);
    // The GIT's size comes from the record just decoded, not from the fixture's copy, so the
    // record has to be read first.
    Git gitOnDisk = *ReadGit(sys, onDisk.GitCapacity);
    // The handle is given up before fixGit runs, because fixGit writes this same file through its
    // own.
    Close(std::move(sys));
    std::string printed;
    // One function serves both channels, so the returned string holds console lines and MSGID
    // index reports in the order they were made.
    const auto print = [&](std::string_view t) { printed += t; };
    fixGit(onDisk, gitOnDisk, names, {print, print});
    system = onDisk;
    git = gitOnDisk;
    texts.OpenTextFiles();
    return printed;
  }

  // Opens the file anew on each call, so it shows what was written rather than a copy held in
  // memory. `index` counts from 0: in a store filled only by Write, index 1 carries number 2.
  TextHeader HeaderOnDisk(std::uint16_t index) {
    File f = Open(kMsgHdrFile, OpenMode::kReadOnly);
    TextHeaderBytes b{};
    Get(f, b, index);
    return DecodeTextHeader(b);
  }

  // Replaces one whole header without telling the GIT, the text lists or the parent's comment
  // list; that disagreement is the damage the tests need. Callers that want to alter one field
  // read the header first and put all of it back.
  void PutHeaderOnDisk(std::uint16_t index, const TextHeader& h) {
    File f = Open(kMsgHdrFile, OpenMode::kReadWrite);
    Put(f, EncodeTextHeader(h), index);
  }

  // fixGit is not given `confs` and cannot refresh its cache, so the cache is dropped first;
  // otherwise a list loaded before the repair could be returned.
  std::vector<std::uint16_t> ListOf(std::uint16_t conference) {
    confs.ResetConfCache();
    return *Load(conference, kConfTextList).TextList;
  }

  // Each problem becomes a failure of its own and the test runs on, so one run shows them all.
  void ExpectConsistent() {
    const auto problems = CheckStore(".");
    for (const auto& p : problems) ADD_FAILURE() << p;
  }
};

// Headers with the given numbers, each to conference 513, as a crashed run
// left them: the record still says `storedCount` texts and `storedNext`.
TEST_F(StoreRepairTest, NumbersAreKeptWithinTheRunsRangeAndOthersRenumberedAndDeleted) {
  struct Case {
    const char* name;
    std::uint16_t storedCount;
    std::uint32_t storedNext;
    std::vector<std::uint32_t> numbers;
    std::vector<std::uint32_t> git;  // expected, with bit 31 for deleted
    std::uint32_t nextText;
  };
  constexpr std::uint32_t D = kGitDeleted;
  // In "beyond the run's range" index 3 may carry at most 3 + (3 - 2) = 4, so 9 is replaced by its
  // predecessor's number + 1, 4, and marked deleted. In "falling number" the second 5 does not
  // rise and becomes 6; `NextText` then drops from the stored 9 to 7, being derived from the last
  // number. In "above NextText among the stored" 7 exceeds 4 and becomes 2, which lets the
  // following 3 stand.
  const Case cases[] = {
      {"zero in the middle", 4, 5, {1, 2, 0, 4}, {1, 2, 3 | D, 4}, 5},
      {"zero in the middle, whole run interrupted", 0, 1, {1, 2, 0, 4}, {1, 2, 3 | D, 4}, 5},
      {"texts of the interrupted run", 2, 3, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, 6},
      {"beyond the run's range", 2, 3, {1, 2, 3, 9}, {1, 2, 3, 4 | D}, 5},
      {"above NextText among the stored", 3, 4, {1, 7, 3}, {1, 2 | D, 3}, 4},
      {"falling number", 3, 9, {1, 5, 5}, {1, 5, 6 | D}, 7},
      {"gaps from deleted texts stay", 3, 20, {4, 10, 19}, {4, 10, 19}, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    texts.CloseTextFiles();
    // The files start empty for each case; otherwise the fifth header of the third case would
    // still be there in the fourth, which has only four.
    CreateTextFiles();
    for (std::size_t i = 0; i < c.numbers.size(); ++i) {
      TextHeader h;
      h.Gn = c.numbers[i];
      h.RcvCount = 1;
      h.Rcv[0] = 513;
      PutHeaderOnDisk(static_cast<std::uint16_t>(i), h);
    }
    system.TextCount = c.storedCount;
    system.NextText = c.storedNext;
    // The GIT saved here is left over from the previous case and does not match the new headers;
    // the repair has to rebuild it from them.
    SaveSystem(system, &git);
    texts.OpenTextFiles();
    Repair();
    // Stops the test on a mismatch, since the loop below indexes the GIT and the headers by this
    // count.
    ASSERT_EQ(system.TextCount, c.numbers.size());
    EXPECT_EQ(system.NextText, c.nextText);
    std::vector<std::uint16_t> live;
    for (std::size_t i = 0; i < c.numbers.size(); ++i) {
      EXPECT_EQ(git.Raw(i), c.git[i]) << "index " << i;
      const TextHeader h = HeaderOnDisk(static_cast<std::uint16_t>(i));
      // The header holds the bare number and keeps deletion in its flags, while the GIT packs both
      // into one value, hence the mask here and the separate check of bit 31.
      EXPECT_EQ(h.Gn, c.git[i] & kGitNumberMask);
      EXPECT_EQ(IsDeleted(h), (c.git[i] & D) != 0);
      if (!(c.git[i] & D)) live.push_back(static_cast<std::uint16_t>(i));
    }
    EXPECT_EQ(ListOf(513), live);
    ExpectConsistent();
  }
}

TEST_F(StoreRepairTest, TextsWithoutReadableReceiversAreDeletedAndUnlisted) {
  Write({513, 514});
  Write({513});
  Write({513, 514, 515, 516, 517, 518, 519});  // receivers 6 and 7 in the spill
  Write({514});
  Write({515});
  TextHeader noBody = HeaderOnDisk(4);
  // The position lies far past the few short bodies written above, so the body cannot be inside
  // the file.
  noBody.BodyPos = 100000;  // its body never reached "dat/msgtxt.dat"
  PutHeaderOnDisk(4, noBody);
  TextHeader none = HeaderOnDisk(1);
  none.RcvCount = 0;
  PutHeaderOnDisk(1, none);
  TextHeader tooMany = HeaderOnDisk(3);
  // 30 is refused as a count, whereas the 25 receivers per text in the last test are accepted.
  tooMany.RcvCount = 30;
  PutHeaderOnDisk(3, tooMany);
  TextHeader lostSpill = HeaderOnDisk(2);
  lostSpill.RcvSpillPos = 4000;  // beyond "dat/spillrcv.dat"
  PutHeaderOnDisk(2, lostSpill);

  const std::string printed = Repair();
  // These lines give the text's number: message 2 is index 1, message 4 is index 3.
  EXPECT_NE(printed.find("Error in message 2, wrong n.o receivers. (0)\n"), std::string::npos);
  EXPECT_NE(printed.find("Error in message 4, wrong n.o receivers. (30)\n"), std::string::npos);
  EXPECT_NE(printed.find("Error reading spillfile.\n"), std::string::npos);
  for (const std::uint16_t i : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{3}, std::uint16_t{4}}) {
    EXPECT_TRUE(git.GitNumber(i).deleted) << i;
    EXPECT_TRUE(IsDeleted(HeaderOnDisk(i))) << i;
  }
  EXPECT_EQ(ListOf(513), std::vector<std::uint16_t>{0});
  // Texts 0, 2 and 3 named 514; only 0 survives. Text 2 goes entirely, so its receivers held in
  // the header, such as 514, lose it as well as 519 from the spill.
  EXPECT_EQ(ListOf(514), std::vector<std::uint16_t>{0});
  EXPECT_TRUE(ListOf(519).empty());
  EXPECT_TRUE(ListOf(515).empty());
  ExpectConsistent();
}

TEST_F(StoreRepairTest, CommentLinksToDeletedOrMissingTextsAreCut) {
  const std::uint16_t parent = 0;
  Write({513});
  for (int k = 0; k < 8; ++k) Write({513}, "Kommentar\r", parent);  // indices 1-8; 6-8 spill
  Write({513});                                                    // 9
  Write({514}, "Svar\r", 9);                                       // 10, comment to 9
  Write({513}, "Sist\r", parent);                                  // 11, header lost below
  // Texts 2 and 7 (one in the header, one in the spill) and 9 are deleted;
  // the header of 11 never reached the disk although its parent lists it.
  for (const std::uint16_t i : {std::uint16_t{2}, std::uint16_t{7}, std::uint16_t{9}}) {
    TextHeader h = HeaderOnDisk(i);
    // Only the text's own header is marked; the comment list of text 0 still names 2 and 7, and
    // text 10 still names 9 as its parent.
    h.TextFlags |= kTextDeleted;
    PutHeaderOnDisk(i, h);
  }
  texts.CloseTextFiles();
  // Twelve headers were written, so keeping eleven leaves indices 0-10. Index 11 then lives on
  // only in the comment list of text 0.
  std::filesystem::resize_file(kMsgHdrFile, 11 * kTextHeaderSize);
  texts.OpenTextFiles();

  const std::string printed = Repair();
  EXPECT_EQ(system.TextCount, 11);
  EXPECT_EQ(HeaderOnDisk(10).Parent, kNoParent);
  EXPECT_EQ(HeaderOnDisk(3).Parent, parent);
  TextHeader p = HeaderOnDisk(parent);
  // The list held 1-8 and 11, nine entries; without 2, 7 and 11 six remain. They close up in
  // order, still one more than the header holds, so both header and spill are exercised.
  EXPECT_EQ(p.RplCount, 6);
  EXPECT_EQ(texts.ReadComments(p), (std::vector<std::uint16_t>{1, 3, 4, 5, 6, 8}));
  std::size_t dropped = 0;
  // Neighbouring marks can share a newline, as in "\n%\n%\n", so the search moves on by one
  // character and not by the length of the match.
  for (std::size_t at = printed.find("\n%\n"); at != std::string::npos; at = printed.find("\n%\n", at + 1))
    ++dropped;
  EXPECT_EQ(dropped, 3u);  // 2, 7 and the missing 11
  ExpectConsistent();
}

// Every way the repair writes a header back keeps that header's own names
// and subject, also when one header is written twice in a pass.
TEST_F(StoreRepairTest, HeadersWrittenBackKeepTheirNamesAndSubject) {
  Write({513});           // 0: its only comment, 1, is deleted
  Write({513}, "a\r", 0);  // 1: deleted
  Write({513}, "b\r", 1);  // 2: parent deleted
  Write({513});           // 3: receiver count lost
  Write({513});           // 4: number lost
  Write({513}, "c\r", 1);  // 5: parent deleted and its comment 6 too
  Write({513}, "d\r", 5);  // 6: deleted
  for (std::uint16_t i = 0; i < 7; ++i) {
    TextHeader h = HeaderOnDisk(i);
    // Every header gets different strings, so a write that used another header's names or subject
    // would show up below.
    h.AuthorName = "Kalle Anka " + std::to_string(i);
    h.ToName = "Musse Pigg " + std::to_string(i);
    h.Subject = "Rubrik nummer " + std::to_string(i) + std::string(60, 'x');
    if (i == 1 || i == 6) h.TextFlags |= kTextDeleted;
    if (i == 3) h.RcvCount = 0;
    // Number 0 is not above its predecessor's 4, so this text is renumbered to 5 and deleted.
    if (i == 4) h.Gn = 0;
    PutHeaderOnDisk(i, h);
  }

  (void)Repair();
  struct Case {
    std::uint16_t index;
    bool deleted;
    std::uint16_t parent, comments;
  };
  // Texts 1 and 6 are left out because the test deleted them itself. Text 5 is the one changed for
  // two reasons: its parent 1 is gone and so is its only comment 6.
  const Case cases[] = {{0, false, kNoParent, 0}, {2, false, kNoParent, 0}, {3, true, kNoParent, 0},
                        {4, true, kNoParent, 0},  {5, false, kNoParent, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const TextHeader h = HeaderOnDisk(c.index);
    EXPECT_EQ(IsDeleted(h), c.deleted);
    EXPECT_EQ(h.Parent, c.parent);
    EXPECT_EQ(h.RplCount, c.comments);
    EXPECT_EQ(h.AuthorName, "Kalle Anka " + std::to_string(c.index));
    EXPECT_EQ(h.ToName, "Musse Pigg " + std::to_string(c.index));
    EXPECT_EQ(h.Subject, "Rubrik nummer " + std::to_string(c.index) + std::string(60, 'x'));
  }
  ExpectConsistent();
}

TEST_F(StoreRepairTest, MsgidEntriesMatchWhatTheTosserIndexes) {
  system.Aka[0] = {2, 201, 100, 0};
  system.Aka[1] = {2, 201, 100, 5};
  system.TopConf = 539;
  // Without this save the repair would decode a record lacking these addresses and could not build
  // the key of text 1.
  SaveSystem(system, &git);
  // An imported text carries its MSGID line; a text written here and already
  // exported has its key built from its own address and number.
  TextHeader imported;
  imported.TextFlags = kTextImported | kTextHasMsgid;
  imported.MsgidOffset = 0;
  imported.RcvCount = 1;
  imported.Rcv[0] = 520;
  ASSERT_TRUE(texts.AddImportedText(imported, "\x01MSGID: 2:201/300 1a2b3c4d\rHej\r"));
  Write({520});  // index 1, number 2
  TextHeader exported = HeaderOnDisk(1);
  exported.FidoAttr |= 0x0008;
  // Selects `Aka[1]`, whose point 5 appears in the expected key as "2:201/100.5".
  exported.TextAka = 1;
  PutHeaderOnDisk(1, exported);
  Write({520});  // local and never exported: no key

  Repair();
  const std::vector<std::byte> mid = FileBytes(kMidFile);
  // A two-byte count, then six bytes for each entry: CRC, sum and text index. The third text adds
  // nothing.
  ASSERT_EQ(mid.size(), 2u + 2 * 6);
  EXPECT_EQ(platform::GetU16(mid, 0), 2);
  struct Entry { std::uint16_t crc, sum, index; };
  // The hashed key begins with the space after "MSGID:". For the exported text the second part is
  // its number, 2, as eight digits, while the entry stores its index, 1.
  std::vector<Entry> expected{
      {Crc16(" 2:201/300 1a2b3c4d"), RotSum(" 2:201/300 1a2b3c4d"), 0},
      {Crc16(" 2:201/100.5 00000002"), RotSum(" 2:201/100.5 00000002"), 1}};
  // Entries lie in the file by rising CRC, then by sum, so the expected ones are put in that order
  // before comparing.
  std::sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) {
    return a.crc != b.crc ? a.crc < b.crc : a.sum < b.sum;
  });
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(platform::GetU16(mid, 2 + 6 * k), expected[k].crc);
    EXPECT_EQ(platform::GetU16(mid, 4 + 6 * k), expected[k].sum);
    EXPECT_EQ(platform::GetU16(mid, 6 + 6 * k), expected[k].index);
  }
}

TEST_F(StoreRepairTest, AnEmptyStoreGetsAnEmptyIndexAndEmptyLists) {
  const std::string printed = Repair();
  // An empty index is still a file: the two-byte count of 0 and no entries.
  EXPECT_EQ(FileBytes(kMidFile), (std::vector<std::byte>{std::byte{0}, std::byte{0}}));
  EXPECT_EQ(system.TextCount, 0);
  // Numbering starts at 1, so a store without texts has 1 as its next number.
  EXPECT_EQ(system.NextText, 1u);
  EXPECT_NE(printed.find("No messages to link.\n"), std::string::npos);
  EXPECT_NE(printed.find("\n\nLinked 0 msgs with 0 receivers in 29 confs.\n"), std::string::npos);
  EXPECT_TRUE(ListOf(513).empty());
  // The spool used for linking must be gone afterwards, also when there was nothing to link.
  EXPECT_FALSE(std::filesystem::exists(kLinkSpoolFile));
  ExpectConsistent();
}

TEST_F(StoreRepairTest, InvalidReceiversAndErasedConferencesAreReportedAndLeftAlone) {
  MakeConference(599, "Sista");
  MakeConference(540, "Raderat men namngivet");
  system.TopConf = 599;
  SaveSystem(system, &git);
  Write({513, 599});
  Write({513, 540});
  TextHeader h = HeaderOnDisk(0);
  h.Rcv[1] = 600;  // beyond TopConf
  PutHeaderOnDisk(0, h);
  // Conference 540 keeps its name but its record is erased.
  ConferenceRecord erased = Load(540, kConfRecord);
  erased.ConfFlags |= kConfErased;
  // `ConfDirty` is set along with the flag to tell the save that the record part has changed.
  erased.ConfDirty = kConfRecordChanged;
  confs.ucSaveConf(540, erased, true);
  File head = Open(kConfHeadFile, OpenMode::kReadOnly);
  // Taken after the erasure and before the repair, so any byte the repair changed in this record
  // would show.
  ConferenceBytes before{};
  Get(head, before, 540);

  const std::string printed = Repair();
  EXPECT_NE(printed.find("Invalid receiver #600 in local msg 0.\n"), std::string::npos);
  EXPECT_NE(printed.find("\nConf 540 is erased\n"), std::string::npos);
  ConferenceBytes after{};
  Get(head, after, 540);
  EXPECT_EQ(after, before);
  // A bad or erased receiver costs a text only that one listing; both texts stay in 513.
  // Conference 599 is empty because its only text now names 600 instead.
  EXPECT_EQ(ListOf(513), (std::vector<std::uint16_t>{0, 1}));
  EXPECT_TRUE(ListOf(599).empty());
}

TEST_F(StoreRepairTest, ExportMarksCountEveryEchoTextAsExported) {
  for (const std::uint16_t n : {std::uint16_t{514}, std::uint16_t{515}}) {
    ConferenceRecord c = Load(n, kConfRecord);
    c.ConfType = n == 514 ? kConfEcho : kConfAnonymous;
    c.ConfDirty = kConfRecordChanged;
    confs.ucSaveConf(n, c, true);
  }
  for (int k = 0; k < 3; ++k) Write({514, 515});
  Repair();
  confs.ResetConfCache();
  // 2 is the index of the last of the three texts. The anonymous 515 lists the same texts but gets
  // no mark, so the type decides, not the contents.
  EXPECT_EQ(Load(514, kConfRecord).ExportMark, 2);
  EXPECT_EQ(Load(515, kConfRecord).ExportMark, kNoExportMark);
  EXPECT_EQ(Load(516, kConfRecord).ExportMark, kNoExportMark);
}

TEST_F(StoreRepairTest, RepairingTwiceChangesNothingMore) {
  for (int k = 0; k < 30; ++k) {
    std::vector<std::uint16_t> rcv;
    // Gives 1 to 9 receivers, all different because nine steps cannot wrap round 27 conferences;
    // counts above five reach the spill.
    for (int r = 0; r <= k % 9; ++r) rcv.push_back(static_cast<std::uint16_t>(513 + (k + r) % 27));
    // Texts 4-29 comment on texts 0-3 in turn, giving each parent six or seven comments, enough to
    // spill.
    Write(rcv, "Text\r", k > 3 ? static_cast<std::uint16_t>(k % 4) : kNoParent);
  }
  TextHeader h = HeaderOnDisk(5);
  // Text 5 will be deleted and so cut from the comment list of text 1, which gives the first
  // repair real work before the second must find none.
  h.Gn = 0;
  PutHeaderOnDisk(5, h);
  Repair();
  const std::string files[] = {std::string(kSystemFile), kMsgHdrFile, kSpillRplFile, kConfHeadFile, kConfMsgFile, kMidFile};
  std::vector<std::vector<std::byte>> once;
  for (const std::string& f : files) once.push_back(FileBytes(f.c_str()));
  Repair();
  for (std::size_t k = 0; k < std::size(files); ++k) EXPECT_EQ(FileBytes(files[k].c_str()), once[k]) << files[k];
  ExpectConsistent();
}

// 2700 texts of 25 receivers: 67500 spool records, more than any fixed cap
// below a legal store's size would allow.
TEST_F(StoreRepairTest, ALegalStoreWithManyReceiversIsRepairedWhole) {
  constexpr std::uint16_t kTexts = 2700;
  // Must be at least the 2700 texts, and saved, because Repair reads the GIT at the capacity
  // stored on disk.
  system.GitCapacity = 3000;
  git = Git(3000);
  system.TopConf = 539;
  SaveSystem(system, &git);
  texts.CloseTextFiles();
  {
    File head = Open(kMsgHdrFile, OpenMode::kWriteOnly);
    File spill = Open(kSpillRcvFile, OpenMode::kWriteOnly);
    // 20 spilled receivers take a room of 25 entries.
    std::vector<std::byte> spilled(kTexts * 50, std::byte{0});
    for (std::uint16_t i = 0; i < kTexts; ++i) {
      TextHeader h;
      h.Gn = i + 1u;
      h.RcvCount = 25;
      for (std::size_t r = 0; r < 5; ++r) h.Rcv[r] = static_cast<std::uint16_t>(513 + r);
      h.RcvSpillPos = i * 50u;
      // Receiver 5 is the first in the spill, at offset 0 of the text's room, and receiver 24 the
      // last, at 38. Text 1 starts at byte 50.
      for (std::size_t r = 5; r < 25; ++r) platform::PutU16(spilled, i * 50u + 2 * (r - 5), static_cast<std::uint16_t>(513 + r));
      Put(head, EncodeTextHeader(h), i);
    }
    // Qualified because the fixture's own Write, which adds a text, hides the file function of
    // that name.
    common::Write(spill, spilled);
  }
  texts.OpenTextFiles();
  const std::string printed = Repair();
  EXPECT_NE(printed.find("Linked 2700 msgs with 67500 receivers in 29 confs."), std::string::npos);
  // Conferences 513-537 each receive every text, so 25 lists of 2700 make up the 67500 links.
  for (std::uint16_t n = 513; n < 538; ++n) ASSERT_EQ(ListOf(n).size(), kTexts) << n;
  ExpectConsistent();
}

}  // namespace
}  // namespace common
