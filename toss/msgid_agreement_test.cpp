// An exported text's MSGID must be the key the board's repair rebuilds for
// it, or a reply that comes back after a repair no longer finds its parent.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "common/file_access.h"
#include "common/git.h"
#include "common/msgid_index.h"
#include "common/name_table.h"
#include "common/store_repair.h"
#include "common/system_file.h"
#include "toss/test_store.h"

namespace toss {
namespace {

namespace fs = std::filesystem;
using testing::TestStore;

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
  c.AkaIndex = 1;
  const auto b = common::EncodeConference(c);
  std::copy(b.begin(), b.end(), confs.begin() + 513 * 235);
  testing::WriteAll(store.dir / "dat/confhead.dat", confs);
}

void RepairInPlace(const fs::path& dir) {
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  common::File sys = common::Open(common::kSystemFile, common::OpenMode::kReadOnly);
  std::array<std::byte, common::kSystemRecordSize> raw{};
  common::Get(sys, raw, 0);
  common::SystemRecord record = common::DecodeSystem(raw);
  std::optional<common::Git> git = common::ReadGit(sys, record.GitCapacity);
  common::Close(std::move(sys));
  ASSERT_TRUE(git.has_value());
  const common::NameTable names = common::NameTable::Load();
  const auto quiet = [](std::string_view) {};
  common::fixGit(record, *git, names, {quiet, quiet});
  fs::current_path(back);
}

TEST(MsgidAgreementTest, TheRepairRebuildsTheKeyTheScanExported) {
  TestStore store("msgid_agreement", {testing::Link(2, 201, 200)});
  SetSecondAkaForArea(store);
  for (const char* spill : {"dat/spillrcv.dat", "dat/spillrpl.dat"}) testing::WriteAll(store.dir / spill, {});
  testing::WriteText(store.dir / "a.txt", "Hej.\n");
  ASSERT_EQ(store.Run("imp a.txt 513 'Sysop Sysopsson' 'Test'"), 0) << store.Output();
  ASSERT_EQ(store.Run("scan"), 0) << store.Output();

  const std::string key = common::ExportedMsgidKey(2, 201, 999, 7, store.Header(0).Gn);
  const common::MidHash hash = common::HashMsgidKey(key);
  for (const char* when : {"after the scan", "after a repair"}) {
    SCOPED_TRACE(when);
    const std::optional<common::MsgidIndex> mids = common::MidLoad(store.dir / "dat/mid.dat");
    ASSERT_TRUE(mids.has_value());
    EXPECT_EQ(mids->MidFind(hash.crc, hash.sum), 0);
    RepairInPlace(store.dir);
  }
}

}  // namespace
}  // namespace toss
