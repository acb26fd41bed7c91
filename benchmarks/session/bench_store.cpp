// benchmarks/session/bench_store.cpp: building the benchmark's store once
// into the cache; a fixed clock makes every build the same store, and the
// cache's name changes whenever what is built changes.
#include "benchmarks/session/bench_store.h"

#include <array>
#include <cstdio>
#include <string>
#include <system_error>
#include <vector>

#include "common/conference_store.h"
#include "common/file_access.h"
#include "common/lock_files.h"
#include "common/name_table.h"
#include "common/system_file.h"
#include "common/text_store.h"
#include "common/user_store.h"
#include "kvix/admin/password.h"
#include "platform/console/cp437_literal.h"
#include "platform/process/run_program.h"

namespace bench {

using namespace platform::cp437_literals;

namespace {

namespace fs = std::filesystem;

// Bumped whenever what the builder makes changes, so an old cache is not used.
constexpr char kCacheName[] = "session-store-v1";
constexpr std::uint32_t kNow = 1700000000;  // fixed, so every build is the same store
constexpr std::uint16_t kFirstConf = common::kFirstConference;
constexpr std::uint8_t kCharsetIbm = 1;     // the caller types the command names in CP437
constexpr std::uint8_t kMailboxRights = 6;  // only the owner reads

std::string UserName(std::uint16_t n) {
  if (n == 1) return "Sysop Sysopsson";
  if (n == kBenchUser) return kBenchUserName;
  return "Kalle Nr" + std::to_string(n);
}

// Read up to this position of conference k's texts: a third wholly read,
// the rest from nothing to nine tenths.
std::uint32_t ReadUpTo(std::uint16_t k, std::uint32_t texts) {
  const std::uint32_t perConf = texts / kConferences;
  return k % 3 == 0 ? perConf : perConf * (k % 10) / 10;
}

common::SystemRecord LoadSystemRecord(common::Git& git) {
  common::File f = common::Open(common::kSystemFile, common::OpenMode::kReadOnly);
  std::array<std::byte, common::kSystemRecordSize> raw{};
  common::Get(f, raw, 0);
  const common::SystemRecord record = common::DecodeSystem(raw);
  git = *common::ReadGit(f, record.GitCapacity);
  common::Close(std::move(f));
  return record;
}

void SaveConference(common::ConferenceStore& confs, std::uint16_t n, std::uint16_t creator, std::uint8_t rights,
                    std::uint8_t minLevel) {
  common::ConferenceRecord c;
  (void)confs.LoadConf(n, c, common::kConfRecord);
  c.Created = kNow - 86400u * 30;
  c.ConfFlags = 0;
  c.ConfCharset = kCharsetIbm;
  c.Creator = creator;
  c.DefaultRights = rights;
  c.MinLevel = minLevel;
  c.ConfDirty = common::kConfRecordChanged;
  common::SetMemberBit(c, creator, true);
  if (n >= kFirstConf) common::SetMemberBit(c, kBenchUser, true);
  confs.ucSaveConf(n, c, true);
}

void MakeUsers(common::SystemRecord& system, common::NameTable& names, common::ConferenceStore& confs) {
  for (std::uint16_t n = 1; n <= kUsers; ++n) {
    common::User u = common::NewUserFromDefault(n, kNow - 86400u * 60, kGitCapacity);
    if (n == kBenchUser) {
      const std::string hash = kvix::admin::PasswordHash(kBenchPassword, kvix::admin::PasswordSalt(n));
      u.record.Password = hash.substr(2);
      u.record.Charset = kCharsetIbm;
      u.record.ScreenLines = 0;  // no page pauses: the walk to the prompt is the board's alone
      u.record.LoginCount = 20;
      u.record.LastOn = kNow - 86400u;
    }
    names.SetName(n, UserName(n));
    common::SaveUser(n, u, true);
    SaveConference(confs, n, n, kMailboxRights, 1);
    common::CountNewUser(system, n);
  }
}

void MakeConferences(common::SystemRecord& system, common::NameTable& names, common::ConferenceStore& confs) {
  for (std::uint16_t k = 0; k < kConferences; ++k) {
    const auto n = static_cast<std::uint16_t>(kFirstConf + k);
    names.SetName(n, "Konferens " + std::to_string(k + 1));
    SaveConference(confs, n, 1, common::kRightsOpen, 0);
  }
  system.TopConf = static_cast<std::uint16_t>(kFirstConf + kConferences - 1);
}

void MakeBigConference(common::SystemRecord& system, common::NameTable& names, common::ConferenceStore& confs) {
  names.SetName(kBigConf, "Stora konferensen");
  SaveConference(confs, kBigConf, 1, common::kRightsOpen, 0);
  system.TopConf = kBigConf;
}

// The search store's body: the short body, then lines of prose up to the
// length, with the search word in every kSearchWordEvery-th text.
void Lengthen(std::string& body, std::uint32_t i, std::size_t bodyBytes) {
  if (i % kSearchWordEvery == 3) body += "Vi talar om " + std::string(kSearchWord) + " i dag.\r";
  static const std::string kLine = "Texten fortsätter med ord om allt och inget, rad efter rad.\r"_cp437;
  while (body.size() + kLine.size() <= bodyBytes) body += kLine;
}

std::uint16_t ConfOf(std::uint32_t i) { return static_cast<std::uint16_t>(kFirstConf + i % kConferences); }

// Text i lies in conference i % 200 at place i / 200; every 50th is also in
// the next conference, every 3000th is a letter to the benchmark user, and
// every fourth comments on the text before it in its conference.
void WriteTexts(common::SystemRecord& system, common::Git& git, common::NameTable& names,
                common::ConferenceStore& confs, std::uint32_t count, std::size_t bodyBytes) {
  common::TextStore texts(system, &git, names, confs);
  texts.SetClock([] { return kNow - 3600; });
  texts.OpenTextFiles();
  confs.OpenConfFiles();
  for (std::uint32_t i = 0; i < count; ++i) {
    common::TextHeader h;
    auto author = static_cast<std::uint16_t>(1 + (i * 7) % kUsers);
    if (author == kBenchUser) author = 3;
    h.Author = author;
    h.Subject = "Inlägg nummer "_cp437 + std::to_string(i + 1);
    if (i >= kConferences && i % 4 == 1) h.Parent = static_cast<std::uint16_t>(i - kConferences);
    std::vector<std::uint16_t> receivers{ConfOf(i)};
    if (i % 3000 == 11) receivers = {kBenchUser};
    else if (i % 50 == 7) receivers.push_back(ConfOf(i + 1));
    if (bodyBytes > 0 && i % kBigConfEvery == 0 && receivers.front() != kBenchUser) receivers.push_back(kBigConf);
    std::string body = "Hej alla!\r\rDet här är text "_cp437 + std::to_string(i + 1) +
                       ", skriven för att fylla basen.\rDen har några rader.\r\r/"_cp437 +
                       std::to_string(author) + "\r";
    if (bodyBytes > 0) Lengthen(body, i, bodyBytes);
    const std::uint32_t global =
        texts.AddText(h, receivers, [&](common::BodyAppender& out) { return out.Append(body); });
    if (global == 0) {
      std::fprintf(stderr, "text %u could not be stored\n", static_cast<unsigned>(i));
      break;
    }
  }
  confs.CloseConfFiles();
  texts.CloseTextFiles();
}

void JoinAndRead(common::ConferenceStore& confs, std::uint32_t texts, bool bigConf) {
  (void)confs;
  common::User u = common::LoadUser(kBenchUser, common::kAllParts, kGitCapacity);
  for (std::uint16_t k = 0; k < kConferences; ++k) common::AddMember(u, static_cast<std::uint16_t>(kFirstConf + k));
  if (bigConf) common::AddMember(u, kBigConf);
  std::uint32_t read = 0;
  for (std::uint32_t i = 0; i < texts; ++i) {
    if (i % 3000 == 11) continue;  // letters stay unread
    if (i / kConferences < ReadUpTo(static_cast<std::uint16_t>(i % kConferences), texts) && u.readBits->SetRead(i)) ++read;
  }
  u.record.TextsRead = read;
  u.UserDirty |= common::kUserChanged;
  common::SaveUser(kBenchUser, u, true);
}

bool Build(const fs::path& dir, const fs::path& kvixsetup, std::uint32_t texts, std::size_t bodyBytes) {
  const std::string d = dir.string();
  if (platform::RunProgram({kvixsetup.string(), {"init", d, "--git-capacity", std::to_string(kGitCapacity)}}) != 0 ||
      platform::RunProgram({kvixsetup.string(), {"set", d, "dir.log", ""}}) != 0) {
    std::fprintf(stderr, "kvixsetup could not make the store in %s\n", d.c_str());
    return false;
  }
  const fs::path home = fs::current_path();
  fs::current_path(dir);
  common::Git git;
  common::SystemRecord system = LoadSystemRecord(git);
  common::NameTable names = common::NameTable::Load();
  common::ConferenceStore confs(names);
  confs.SetGlobalNumbers([&git](std::uint16_t i) { return git.Raw(i) & 0x7FFFFFFFu; });
  confs.SetClock([] { return kNow - 3600; });
  MakeUsers(system, names, confs);
  MakeConferences(system, names, confs);
  if (bodyBytes > 0) MakeBigConference(system, names, confs);
  WriteTexts(system, git, names, confs, texts, bodyBytes);
  JoinAndRead(confs, texts, bodyBytes > 0);
  common::SaveSystem(system, &git);
  common::ClearDirty();
  fs::current_path(home);
  if (platform::RunProgram({kvixsetup.string(), {"check", d}}) != 0) {
    std::fprintf(stderr, "kvixsetup check refused the built store in %s\n", d.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::optional<fs::path> CachedStore(const fs::path& cacheRoot, const fs::path& kvixsetup, std::uint32_t texts,
                                    std::size_t bodyBytes) {
  // The full store keeps its old name, so a cache made before stays good.
  std::string name = kCacheName;
  // Appended piece by piece: "-" + std::to_string(...) makes GCC 12 warn
  // (-Wrestrict) in optimised builds.
  if (texts != kTexts) name.append("-").append(std::to_string(texts));
  if (bodyBytes > 0) name.append("-bodies").append(std::to_string(bodyBytes));
  const fs::path store = cacheRoot / name;
  std::error_code ec;
  if (fs::exists(store / "dat" / "system.dat", ec)) return store;
  const fs::path staging = cacheRoot / (name + ".building");
  fs::remove_all(staging, ec);
  fs::create_directories(cacheRoot, ec);
  std::fprintf(stderr, "building the store in %s (once)\n", store.c_str());
  if (!Build(staging, kvixsetup, texts, bodyBytes)) return std::nullopt;
  fs::remove_all(store, ec);
  fs::rename(staging, store, ec);
  if (ec) {
    std::fprintf(stderr, "could not move %s into place: %s\n", staging.c_str(), ec.message().c_str());
    return std::nullopt;
  }
  return store;
}

}  // namespace bench
