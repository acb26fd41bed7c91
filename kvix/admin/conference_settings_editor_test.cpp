// The conference settings menu in the board's own process: which items a
// user sees, and what choosing a new default or a local type does to the
// record, its rights list and the tosser's rebuild flag. A fresh store is
// built with the store routines; the caller's keys are scripted.
#include "kvix/admin/conference_settings_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/conference_store.h"
#include "common/system_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/session_tables.h"
#include "kvix/reading/session_store_test_support.h"
#include "platform/console/cp437_literal.h"

namespace kvix::admin {
namespace {

using namespace platform::cp437_literals;
using enum ConfItem;

// The type and rights tests drive the editor with scripted replies and judge it by a record read
// back from the store, while the menu test calls ConfMenu directly. SetUp prepares an echo
// conference whose settings and rights entries are chosen so that a later edit has something to
// remove. Edited queues the keys, loads, edits and loads again. Menu positions depend on the
// logged-in user, so the tests set that user's privileges in memory before sending a number.
constexpr std::uint16_t kEcho = 513;

class ConferenceSettingsEditorTest : public reading::testing::SessionStoreTest {
 protected:
  void SetUp() override {
    SessionStoreTest::SetUp();
    // The conference has to be in the store before it can be loaded below, and the login comes
    // last so the session starts with the finished record.
    MakeConference(kEcho, "Eko", common::kRightsOpen, 1);
    common::ConferenceRecord c;
    ASSERT_EQ(board::BoardConferences().LoadConf(kEcho, c, common::kConfRightsList), 0);
    c.ConfType = common::kConfEcho;
    c.EchoTag = "SWE.EKO";
    c.ExportCount = 1;
    c.OriginIndex = 2;
    c.ConfFlags |= common::kConfStripTearLines;
    // These two entries differ on purpose: the one for kUser equals the default chosen later and
    // must disappear, while the one for user 3 is read-only and must survive.
    board::BoardConferences().ucChangeRights(kUser, common::kRightsReadProtected, c);
    board::BoardConferences().ucChangeRights(3, common::kRightsReadOnly, c);
    // The fields above were assigned directly, so the record is marked as changed by hand before
    // it is saved.
    c.ConfDirty |= common::kConfRecordChanged;
    board::BoardConferences().ucSaveConf(kEcho, c, true);
    board::Board().system.record.AkaCount = 1;
    board::Board().system.record.Aka[0] = {2, 201, 100, 0};
    LogIn(1);
  }
  common::ConferenceRecord Edited(std::string_view keys) {
    // The keys are queued first because EditConfSettings reads its replies while it runs.
    keys_.Type(keys);
    common::ConferenceRecord c;
    EXPECT_EQ(board::BoardConferences().LoadConf(kEcho, c, common::kConfRightsList), 0);
    EXPECT_EQ(EditConfSettings(false, kEcho, c, "Eko"), 0);
    // Loading into a second record means a change that stayed only in memory would fail the test.
    common::ConferenceRecord stored;
    EXPECT_EQ(board::BoardConferences().LoadConf(kEcho, stored, common::kConfRightsList), 0);
    return stored;
  }
};

TEST_F(ConferenceSettingsEditorTest, TheItemsFollowLevelPrivilegeAndType) {
  struct Case {
    const char* who;
    std::uint8_t level;
    bool echoPrivilege;
    std::uint16_t number;
    std::vector<ConfItem> items;
  };
  // Order matters here, since a user picks an item by its position. Without the privilege the
  // seven echo items from tag to export list are missing. Level 3 also lacks the creator, text
  // limit and lifetime items, and a mailbox shows neither name nor type.
  const Case cases[] = {
      {"operator without the echo privilege", 9, false, kEcho,
       {kName, kDefaultRights, kCommentLink, kType, kNo7Bit, kLevel, kMaxTexts, kTextLife, kConfLife}},
      {"level 10 with it", 10, true, kEcho,
       {kName, kCreator, kDefaultRights, kCommentLink, kType, kEchoTag, kAka, kOrigin, kStripTearLine, kSotEot,
        kCharset, kNo7Bit, kLevel, kMaxTexts, kTextLife, kConfLife, kExportList}},
      {"level 3 with it", 3, true, kEcho,
       {kName, kDefaultRights, kCommentLink, kType, kEchoTag, kAka, kOrigin, kStripTearLine, kSotEot, kCharset,
        kNo7Bit, kLevel, kExportList}},
      {"a mailbox, level 5", 5, true, kUser, {kNo7Bit, kLevel}},
      {"a mailbox, level 9", 9, false, kUser, {kDefaultRights, kNo7Bit, kLevel, kMaxTexts, kTextLife}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    common::UserRecord& me = board::CurrentUser().user.record;
    me.Level = c.level;
    // The privilege is a bit number and is shifted into a mask. The whole field is replaced, so
    // nothing carries over from the previous case.
    me.Privileges = c.echoPrivilege ? 1u << static_cast<unsigned>(common::Privilege::kCreateEcho) : 0u;
    common::ConferenceRecord record;
    ASSERT_EQ(board::BoardConferences().LoadConf(c.number, record, common::kConfRecord), 0);
    EXPECT_EQ(ConfMenu(record, c.number), c.items);
  }
}

TEST_F(ConferenceSettingsEditorTest, ANewDefaultDropsTheEntriesThatEqualIt) {
  board::CurrentUser().user.record.Privileges = 0;  // items: 1 name, 2 creator, 3 default rights, ...
  // Item 3, then "Lässkyddat" (the fifth rights name); empty replies end.
  const common::ConferenceRecord c = Edited("3\r5\r\r");
  EXPECT_EQ(c.DefaultRights, common::kRightsReadProtected);
  ASSERT_TRUE(c.RightsList);
  EXPECT_EQ(*c.RightsList, (std::vector<common::RightsEntry>{{3, common::kRightsReadOnly}}));
  // The default is already read-protected and the remaining entry is read-only, so the second run
  // finds nothing equal to drop.
  const common::ConferenceRecord again = Edited("3\r5\r\r");  // the same choice changes nothing
  EXPECT_EQ(*again.RightsList, *c.RightsList);
}

TEST_F(ConferenceSettingsEditorTest, ALocalTypeEmptiesTheEchoSettingsAndAsksForARebuild) {
  // Starting from zero proves that the rebuild flag checked below was set by the edit.
  board::Board().system.record.SysFlags = 0;
  // Item 5 is the type for level 10 with the privilege; choice 1 is "Lokalt".
  board::CurrentUser().user.record.Privileges = 1u << static_cast<unsigned>(common::Privilege::kCreateEcho);
  const common::ConferenceRecord c = Edited("5\r1\r\r");
  EXPECT_EQ(c.ConfType, common::kConfLocal);
  // SetUp gave the tag, export count, origin and tear line flag non-empty values, so these checks
  // can only pass if the type change cleared them.
  EXPECT_EQ(c.EchoTag, "");
  EXPECT_EQ(c.ExportCount, 0);
  EXPECT_EQ(c.OriginIndex, 0);
  EXPECT_EQ(c.ConfFlags & common::kConfStripTearLines, 0);
  EXPECT_NE(board::Board().system.record.SysFlags & common::kSysRebuildAreas, 0);
  EXPECT_EQ(board::Tables().rights[kEcho], board::kRightsUnknown);
}

}  // namespace
}  // namespace kvix::admin
