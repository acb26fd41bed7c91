// An exported text's MSGID must be the key the board's repair rebuilds for
// it, or a reply that comes back after a repair no longer finds its parent.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/msgid_index.h"
#include "toss/test_store.h"

namespace toss {
namespace {

namespace fs = std::filesystem;
using testing::TestStore;

// Checks that the message key of an exported text leads back to that text, both in the index the
// scan leaves and in the one a repair leaves. The helper first edits the system and conference
// records on disk, so it must run before the import and scan that read them.
void SetSecondAkaForArea(TestStore& store) {
  auto sys = testing::ReadAll(store.dir / "dat/system.dat");
  common::SystemRecord s = common::DecodeSystem(sys);
  s.AkaCount = 2;
  s.Aka[1] = {2, 201, 999, 7};
  const auto rec = common::EncodeSystem(s);
  std::copy(rec.begin(), rec.end(), sys.begin());
  testing::WriteAll(store.dir / "dat/system.dat", sys);

  auto confs = testing::ReadAll(store.dir / "dat/confhead.dat");
  common::ConferenceRecord c = store.Conference(513);
  // With the second address in use, a scan or repair that always took the first one would give
  // another key and fail the test.
  c.AkaIndex = 1;
  const auto b = common::EncodeConference(c);
  std::copy(b.begin(), b.end(), confs.begin() + 513 * 235);
  testing::WriteAll(store.dir / "dat/confhead.dat", confs);
}

TEST(MsgidAgreementTest, TheRepairRebuildsTheKeyTheScanExported) {
  TestStore store("msgid_agreement", {testing::Link(2, 201, 200)});
  SetSecondAkaForArea(store);
  for (const char* spill : {"dat/spillrcv.dat", "dat/spillrpl.dat"}) testing::WriteAll(store.dir / spill, {});
  testing::WriteText(store.dir / "a.txt", "Hej.\n");
  ASSERT_EQ(store.Run("imp a.txt 513 'Sysop Sysopsson' 'Test'"), 0) << store.Output();
  ASSERT_EQ(store.Run("scan"), 0) << store.Output();

  // The key needs the Gn of the stored text, so it can only be built after the import.
  const std::string key = common::ExportedMsgidKey(2, 201, 999, 7, store.Header(0).Gn);
  const common::MidHash hash = common::HashMsgidKey(key);
  for (const char* when : {"after the scan", "after a repair"}) {
    SCOPED_TRACE(when);
    const std::optional<common::MsgidIndex> mids = common::MidLoad(store.dir / "dat/mid.dat");
    ASSERT_TRUE(mids.has_value());
    EXPECT_EQ(mids->MidFind(hash.crc, hash.sum), 0);
    // The repair ends the first pass, so the second pass loads and checks what it left.
    testing::RepairStoreIn(store.dir);
  }
}

}  // namespace
}  // namespace toss
