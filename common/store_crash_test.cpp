// Kills a writer of the store at many points and proves that the repair makes
// every such store whole again.
//
// The writer is a forked child (a gtest death test) that runs a board
// session, a toss run, a second board session that never logs off, and then
// the repair the next start would run. Every step of the store routines that
// can be observed from outside (the clock read at the start of a save, the
// middle of a body, every header write, every conference list update, the
// end of a save, the log-off, every line the toss linker and the repair
// print) counts as one event; the child SIGKILLs itself at the chosen event.
// The workload is fixed by its seed, so an event number names the same point
// in every run. After each kill the parent checks:
//  - without "dirty.lck" the store is consistent as it is;
//  - after the repair the store check finds nothing;
//  - every text the child had finished saving (journal), and every text of
//    the store before the child ran, is live with its number and appears in
//    each of its receivers' lists; imported MSGIDs are found in the index;
//  - every live comment is listed by its parent (when the parent has room);
//  - the repaired store takes a new text and stays consistent.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "common/conference_store.h"
#include "common/link_spool.h"
#include "common/lock_files.h"
#include "common/msgid_index.h"
#include "common/store_check.h"
#include "common/store_repair.h"
#include "common/store_session.h"
#include "common/system_file.h"
#include "common/text_store.h"
#include "common/user_store.h"
#include "platform/file/file_system.h"

namespace common {
namespace {

constexpr std::uint32_t kWorkloadSeed = 20240611;
constexpr std::uint32_t kPointSeed = 7;
constexpr std::uint16_t kCapacity = 1000;
constexpr std::uint16_t kUsers = 3;
constexpr std::uint16_t kFirstLocal = 513, kLastLocal = 552;  // 40 local conferences
constexpr std::uint16_t kFirstEcho = 553, kLastEcho = 557;

#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kDefaultPoints = 120;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kDefaultPoints = 120;
#else
constexpr std::size_t kDefaultPoints = 400;
#endif
#else
constexpr std::size_t kDefaultPoints = 400;
#endif

// The event counter of the writing process.
long eventCount = 0;
long killAt = -1;

void Event() {
  if (++eventCount == killAt) std::raise(SIGKILL);
}

class CountingSession : public StoreSession {
 public:
  void HeaderChanged(std::uint16_t) override { Event(); }
  void TextAdded(std::uint16_t, std::uint16_t) override { Event(); }
  void AuthorWrote(std::uint16_t, std::span<const std::uint16_t>, bool) override { Event(); }
  void Print(std::string_view) override {}
};

LoadedSystem FromDisk() {
  File sys = Open(kSystemFile, OpenMode::kReadOnly);
  std::array<std::byte, kSystemRecordSize> raw{};
  Get(sys, raw, 0);
  LoadedSystem loaded{DecodeSystem(raw), {}};
  loaded.git = *ReadGit(sys, loaded.record.GitCapacity);
  Close(std::move(sys));
  return loaded;
}

void Journal(const std::filesystem::path& path, const std::string& line) {
  std::FILE* f = std::fopen(path.c_str(), "ab");
  std::fputs((line + "\n").c_str(), f);
  std::fclose(f);  // in the kernel before the next step: a kill cannot lose it
}

std::string MsgidLine(std::uint32_t serial) {
  char line[64];
  std::snprintf(line, sizeof line, "\x01MSGID: 2:201/300 %08x\r", serial);
  return line;
}

// One board session writing `count` texts; with `logOff` it ends normally.
void BoardSession(std::mt19937& random, int count, bool logOff, const std::filesystem::path& journal) {
  LoadedSystem s = FromDisk();
  const NameTable names = NameTable::Load();
  CountingSession session;
  ConferenceStore confs(names, &session);
  TextStore texts(s.record, &s.git, names, confs, &session);
  texts.SetClock([] {
    Event();
    return 1000000u;
  });
  texts.OpenTextFiles();
  std::vector<std::uint16_t> pool;
  for (std::uint16_t u = 1; u <= kUsers; ++u) pool.push_back(u);
  for (std::uint16_t n = kFirstLocal; n <= kLastLocal; ++n) pool.push_back(n);
  for (int k = 0; k < count; ++k) {
    // 1-9 receivers, so a good part spill beyond the fifth.
    const std::size_t n = 1 + random() % 9;
    std::shuffle(pool.begin(), pool.end(), random);
    std::vector<std::uint16_t> receivers(pool.begin(), pool.begin() + static_cast<long>(n));
    TextHeader h;
    h.Author = static_cast<std::uint16_t>(1 + random() % kUsers);
    h.Subject = "Krasch";
    // Text 0 collects comments well past the fifth and tenth.
    const auto pick = random() % 10;
    if (s.record.TextCount > 0 && pick < 4) {
      h.Parent = 0;
    } else if (s.record.TextCount > 0 && pick < 7) {
      h.Parent = static_cast<std::uint16_t>(random() % s.record.TextCount);
    }
    const std::string body(20 + random() % 300, static_cast<char>('a' + k % 26));
    const std::uint32_t gn = texts.AddText(h, receivers, [&](BodyAppender& out) {
      out.Append(std::string_view(body).substr(0, body.size() / 2));
      Event();
      return out.Append(std::string_view(body).substr(body.size() / 2));
    });
    std::ostringstream line;
    line << "K " << (s.record.TextCount - 1) << ' ' << gn;
    for (std::uint16_t r : receivers) line << ' ' << r;
    Journal(journal, line.str());
  }
  if (!logOff) return;  // the crash: nothing more reaches the disk
  texts.CloseTextFiles();
  SaveSystem(s.record, &s.git);
  Event();
  ClearDirty();
}

void TossRun(std::mt19937& random, int count, const std::filesystem::path& journal) {
  SystemRecord system = LoadSystemForToss();
  std::uint32_t nextTextOfGit = system.NextText;
  const NameTable names = NameTable::LoadUpTo(system.TopConf);
  ConferenceStore confs(names);
  TextStore texts(system, nullptr, names, confs);
  texts.OpenTextFiles();
  TossLinkSpool spool([](std::string_view) { Event(); });
  for (int k = 0; k < count; ++k) {
    const auto conference = static_cast<std::uint16_t>(kFirstEcho + random() % (kLastEcho - kFirstEcho + 1));
    TextHeader h;
    h.TextFlags = kTextImported | kTextHasMsgid;
    h.MsgidOffset = 0;
    h.RcvCount = 1;
    h.Rcv[0] = conference;
    if (random() % 3 == 0) h.Parent = static_cast<std::uint16_t>(random() % system.TextCount);
    const std::uint32_t serial = system.NextText;
    const std::optional<std::uint16_t> index = texts.AddImportedText(h, MsgidLine(serial) + "Import\r");
    spool.SpoolLink(*index, conference);
    Journal(journal, "T " + std::to_string(*index) + ' ' + std::to_string(h.Gn) + ' ' +
                         std::to_string(conference));
    Event();
  }
  texts.CloseTextFiles();
  spool.LinkSpool(system, nextTextOfGit);
  SaveSys(system, nextTextOfGit);
  Event();
}

void RepairAtNextStart() {
  LoadedSystem s = FromDisk();
  const NameTable names = NameTable::Load();
  const auto print = [](std::string_view) { Event(); };
  fixGit(s.record, s.git, names, {print, print});
}

// Everything the child does, in order; returns the number of events.
long Workload(const std::filesystem::path& journal) {
  eventCount = 0;
  std::mt19937 random(kWorkloadSeed);
  BoardSession(random, 25, /*logOff=*/true, journal);
  TossRun(random, 15, journal);
  BoardSession(random, 15, /*logOff=*/false, journal);
  RepairAtNextStart();
  return eventCount;
}

void Copy(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

class StoreCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::random_device device;
    root_ = std::filesystem::temp_directory_path() /
            ("kvix-crash-" + std::to_string(device()) + std::to_string(device()));
    std::filesystem::create_directories(root_ / "base" / "dat");
    std::filesystem::create_directories(root_ / "base" / "spool");
    std::filesystem::current_path(root_ / "base");
    MakeBaseStore();
    std::filesystem::current_path(home_);
  }

  void TearDown() override {
    std::filesystem::current_path(home_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // A consistent store with ten texts, as left by a normal session.
  void MakeBaseStore() {
    CreateUserFiles(DefaultUserRecord());
    CreateConferenceFiles();
    CreateTextFiles();
    SystemRecord system;
    system.DataVersion = kDataVersion;
    system.NextText = 1;
    system.GitCapacity = kCapacity;
    Git git(kCapacity);
    Creat(std::string(kSystemFile));
    NameTable names;
    Creat(kNamesFile);
    {
      File f = Open(kNamesFile, OpenMode::kWriteOnly);
      Write(f, names.Encode());
    }
    ConferenceStore confs(names);
    const auto make = [&](std::uint16_t n, std::uint8_t type) {
      names.SetName(n, "M" + std::to_string(n));
      ConferenceRecord c;
      ASSERT_EQ(confs.LoadConf(n, c, kConfRecord), 0);
      c.ConfFlags = 0;
      c.ConfType = type;
      c.DefaultRights = 7;
      c.Creator = 1;
      c.ConfDirty = kConfRecordChanged;
      confs.ucSaveConf(n, c, true);
    };
    for (std::uint16_t u = 1; u <= kUsers; ++u) {
      User user = NewUserFromDefault(u, 1000, kCapacity);
      SaveUser(u, user, true);
      make(u, kConfLocal);
    }
    for (std::uint16_t n = kFirstLocal; n <= kLastLocal; ++n) make(n, kConfLocal);
    for (std::uint16_t n = kFirstEcho; n <= kLastEcho; ++n) make(n, kConfEcho);
    system.TopUser = kUsers;
    system.UserCount = kUsers;
    system.TopConf = kLastEcho;
    TextStore texts(system, &git, names, confs);
    texts.OpenTextFiles();
    for (std::uint16_t k = 0; k < 10; ++k) {
      TextHeader h;
      h.Author = 1;
      if (k > 0) h.Parent = 0;
      const std::vector<std::uint16_t> receivers{kFirstLocal, static_cast<std::uint16_t>(kFirstLocal + 1 + k)};
      ASSERT_NE(texts.AddText(h, receivers, [](BodyAppender& out) { return out.Append("Bas\r"); }), 0u);
      base_.push_back({k, static_cast<std::uint32_t>(k + 1), receivers});
    }
    texts.CloseTextFiles();
    SaveSystem(system, &git);
    ClearDirty();
    ASSERT_TRUE(CheckStore(".").empty());
  }

  struct Stored {
    std::uint16_t index;
    std::uint32_t number;
    std::vector<std::uint16_t> receivers;
    bool imported = false;
  };

  std::vector<Stored> ReadJournal(const std::filesystem::path& path) {
    std::vector<Stored> stored = base_;
    std::ifstream in(path);
    std::string kind;
    while (in >> kind) {
      std::string rest;
      std::getline(in, rest);
      std::istringstream fields(rest);
      Stored s;
      fields >> s.index >> s.number;
      std::uint16_t r;
      while (fields >> r) s.receivers.push_back(r);
      s.imported = kind == "T";
      stored.push_back(s);
    }
    return stored;
  }

  std::vector<std::uint16_t> ListOf(ConferenceStore& confs, std::uint16_t n) {
    ConferenceRecord c;
    EXPECT_EQ(confs.LoadConf(n, c, kConfTextList), 0);
    return *c.TextList;
  }

  // Runs in the work directory after the kill.
  void Verify(const std::filesystem::path& journal) {
    const bool dirty = LockPresent(kDirtyLockFile);
    if (!dirty)
      for (const auto& p : CheckStore(".")) ADD_FAILURE() << "before the repair: " << p;
    RepairAtNextStart();
    for (const auto& p : CheckStore(".")) ADD_FAILURE() << p;

    LoadedSystem s = FromDisk();
    const NameTable names = NameTable::Load();
    ConferenceStore confs(names);
    TextStore texts(s.record, &s.git, names, confs);
    texts.OpenTextFiles();
    const MsgidIndex mids = *MidLoad(kMidFile);
    for (const Stored& t : ReadJournal(journal)) {
      ASSERT_LT(t.index, s.record.TextCount) << "text " << t.number << " lost";
      EXPECT_EQ(s.git.Raw(t.index), t.number) << "index " << t.index;
      for (const std::uint16_t r : t.receivers) {
        const auto list = ListOf(confs, r);
        EXPECT_TRUE(std::binary_search(list.begin(), list.end(), t.index))
            << "text " << t.number << " missing in " << r;
      }
      if (t.imported) {
        const MidHash hash = HashMsgidKey(MsgidKeyFromLine(MsgidLine(t.number)));
        EXPECT_EQ(mids.MidFind(hash.crc, hash.sum), t.index) << "MSGID of " << t.number;
      }
    }
    for (std::uint16_t i = 0; i < s.record.TextCount; ++i) {
      if (s.git.GitNumber(i).deleted) continue;
      TextHeader h;
      ASSERT_TRUE(texts.mGetHeader(i, h, kTextHeader));
      if (h.Parent == kNoParent) continue;
      TextHeader parent;
      ASSERT_TRUE(texts.mGetHeader(h.Parent, parent, kTextHeader));
      const auto comments = texts.ReadComments(parent);
      if (parent.RplCount < kMaxComments) {
        EXPECT_NE(std::find(comments.begin(), comments.end(), i), comments.end())
            << "comment " << i << " not listed by " << h.Parent;
      }
    }
    // The next session goes on from the repaired store.
    ClearDirty();
    TextHeader h;
    h.Author = 2;
    ASSERT_NE(texts.AddText(h, std::vector<std::uint16_t>{2, kLastLocal},
                            [](BodyAppender& out) { return out.Append("Efter\r"); }),
              0u);
    texts.CloseTextFiles();
    SaveSystem(s.record, &s.git);
    ClearDirty();
    for (const auto& p : CheckStore(".")) ADD_FAILURE() << "after a new text: " << p;
  }

  std::filesystem::path home_, root_;
  std::vector<Stored> base_;
};

TEST_F(StoreCrashTest, EveryKillPointIsRepairedWithoutLosingStoredTexts) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::filesystem::path work = root_ / "work", journal = root_ / "journal";

  // A run without a kill counts the events.
  Copy(root_ / "base", work);
  std::filesystem::current_path(work);
  const long total = Workload(journal);
  ClearDirty();
  std::filesystem::current_path(home_);
  ASSERT_GT(total, 100);

  std::size_t points = kDefaultPoints;
  if (const char* env = std::getenv("BBS_CRASH_POINTS")) points = std::strtoul(env, nullptr, 10);
  std::vector<long> kills;
  for (long e = 1; e <= total; ++e) kills.push_back(e);
  std::mt19937 pick(kPointSeed);
  std::shuffle(kills.begin(), kills.end(), pick);
  kills.resize(std::min<std::size_t>(points, kills.size()));
  std::sort(kills.begin(), kills.end());
  std::printf("workload seed %u, point seed %u: %zu of %ld kill points\n", kWorkloadSeed, kPointSeed,
              kills.size(), total);

  for (const long point : kills) {
    SCOPED_TRACE(testing::Message() << "killed at event " << point << " of " << total);
    Copy(root_ / "base", work);
    std::filesystem::remove(journal);
    std::filesystem::current_path(work);
    killAt = point;
    const auto child = [&] {
      Workload(journal);
      std::raise(SIGKILL);
    };
    EXPECT_EXIT(child(), testing::KilledBySignal(SIGKILL), "");
    killAt = -1;
    // A read-only "dirty.lck" is the mark of a repair that was itself killed.
    if (LockPresent(kDirtyLockFile)) platform::MakeWritable(kDirtyLockFile);
    Verify(journal);
    std::filesystem::current_path(home_);
    if (HasFailure()) break;  // one point's report is enough to debug it
  }
}

}  // namespace
}  // namespace common
