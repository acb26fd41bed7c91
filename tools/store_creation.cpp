// tools/store_creation.cpp: building a new store in a staging directory and
// renaming it into place. An existing "dat" is never overwritten, and the
// sysop's own files outside it are written only when missing.
#include "tools/store_creation.h"

#include <array>
#include <chrono>
#include <system_error>
#include <vector>

#include "common/charset_tables.h"
#include "common/conference_record.h"
#include "common/conference_store.h"
#include "common/fido_setup.h"
#include "common/file_access.h"
#include "common/git.h"
#include "common/text_store.h"
#include "common/name_table.h"
#include "common/system_file.h"
#include "common/user_record.h"
#include "common/user_store.h"
#include "hook/hook_config_writer.h"
#include "platform/console/cp437_literal.h"
#include "platform/file/file.h"
#include "platform/file/file_system.h"
#include "platform/line/line_config.h"
#include "tools/fido_settings.h"
#include "tools/ssh_host_keys.h"
#include "tools/starter_screens.h"

namespace tools {

using namespace platform::cp437_literals;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kStagingName = ".kvixsetup-init";
constexpr std::uint16_t kFirstOpenConf = 513;

// Names and directories of a new board; the conference names are CP437.
constexpr std::array<std::string_view, 2> kOpenConfs{"Allmänt"_cp437, "Nyheter"};
constexpr std::array<std::string_view, 6> kStoreDirs{"inbound", "outbound", "netmail",
                                                     "log",     "nodelist", "semaphore"};
// "files": where callers' copies of texts go and files they read into a text;
// "files/attach": the only files a file attach may send.
constexpr std::array<std::string_view, 4> kProgramDirs{"spool", "TXT", "files", "files/attach"};
// A restricted editor from Debian: no shell escape, no file browser, only
// the file named on its command line ("MSGTMP" in the caller's own
// private directory).
constexpr std::string_view kDefaultEditor = "rnano MSGTMP";

// Minutes per session for levels 1 (guest) to 10 (system operator).
constexpr std::array<std::uint16_t, 10> kSessionMinutes{30, 60, 60, 60, 90, 90, 120, 120, 240, 480};

// PC text attributes per colour slot: normal grey, white highlight, yellow
// prompts, light red errors, a reversed status line, cyan line numbers,
// green quotes, light cyan menu values, the four listing columns, dark grey
// kludges and light red warnings.
constexpr std::array<std::uint8_t, common::kColourSlots> kColours{
    0x07, 0x0F, 0x0E, 0x0C, 0x70, 0x07, 0x07, 0x03, 0x07, 0x0A,
    0x07, 0x07, 0x0B, 0x0F, 0x0B, 0x0A, 0x0E, 0x08, 0x0C};
// Terminal attributes (1 reverse, 2 bright, 4 blink) for callers without colour.
constexpr std::array<std::uint8_t, common::kColourSlots> kAttributes{
    0, 2, 2, 2, 1, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0, 0, 0, 0, 2};

std::uint32_t Now() {
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return static_cast<std::uint32_t>(s.count());
}

// Changes into a directory and back, so the store code's relative names land there.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const fs::path& dir) : old_(fs::current_path(ec_)) {
    if (!ec_) fs::current_path(dir, ec_);
  }
  ~WorkingDirectory() {
    std::error_code ignored;
    fs::current_path(old_, ignored);
  }
  bool Ok() const { return !ec_; }

 private:
  std::error_code ec_;
  fs::path old_;
};

bool WriteWholeFile(const fs::path& path, std::span<const std::byte> bytes) {
  std::optional<platform::File> f = platform::File::Create(path);
  if (!f) return false;
  if (f->Write(bytes) != bytes.size()) return false;
  return f->Sync() && f->Close();
}

// Opens the two conferences of a new board in the erased set the conference
// files start with, keeping the list places those files gave them.
void OpenFirstConferences(std::uint32_t now) {
  common::File heads = common::Open(common::kConfHeadFile, common::OpenMode::kReadWrite);
  for (std::size_t i = 0; i < kOpenConfs.size(); ++i) {
    const auto number = static_cast<std::uint32_t>(kFirstOpenConf + i);
    common::ConferenceBytes bytes{};
    common::Get(heads, bytes, number);
    common::ConferenceRecord r = common::DecodeConference(bytes);
    r.ConfFlags = static_cast<std::uint8_t>(r.ConfFlags & ~common::kConfErased);
    r.Created = now;
    r.DefaultRights = common::kRightsOpen;
    r.ConfType = common::kConfLocal;
    r.MinLevel = 1;
    common::Put(heads, common::EncodeConference(r), number);
  }
  common::Close(std::move(heads));
}

// Writes the files of "dat" in the current directory; system.dat comes last.
std::optional<std::string> WriteDatFiles(std::uint16_t gitCapacity) {
  const std::uint32_t now = Now();
  common::CreateUserFiles(common::DefaultUserRecord());

  common::NameTable names;
  for (std::size_t i = 0; i < kOpenConfs.size(); ++i)
    names.SetInMemory(static_cast<std::uint16_t>(kFirstOpenConf + i), kOpenConfs[i]);
  if (!WriteWholeFile(common::kNamesFile, names.Encode())) return "cannot write dat/names.dat";

  common::CreateConferenceFiles();
  OpenFirstConferences(now);
  common::CreateTextFiles();
  common::FidoSetup fido;
  fido.archivers = DefaultArchivers();
  if (!common::WriteFidoSetup("dat/fido.dat", fido)) return "cannot write dat/fido.dat";

  std::vector<std::byte> system(common::kSystemRecordSize + gitCapacity * common::kGitEntrySize);
  const auto record = common::EncodeSystem(NewSystemRecord(gitCapacity));
  std::copy(record.begin(), record.end(), system.begin());
  if (!WriteWholeFile(common::kSystemFile, system)) return "cannot write dat/system.dat";
  return std::nullopt;
}

std::optional<std::string> WriteSharedFiles(const fs::path& dir) {
  for (std::string_view d : kStoreDirs)
    if (!platform::MakeDirectories(dir / d)) return "cannot create " + (dir / d).string();
  for (std::string_view d : kProgramDirs)
    if (!platform::MakeDirectories(dir / d)) return "cannot create " + (dir / d).string();
  const fs::path caseFile = dir / common::kCaseFileName;
  if (!platform::Exists(caseFile) && !common::WriteDefaultCaseFile(caseFile))
    return "cannot write " + caseFile.string();
  const fs::path outTab = dir / common::kOutTabFileName;
  if (!platform::Exists(outTab) && !common::WriteDefaultOutTabFile(outTab))
    return "cannot write " + outTab.string();
  if (!platform::WriteDefaultLineConfig(dir)) return "cannot write " + (dir / platform::kLineConfigName).string();
  if (!hook::WriteDefaultHookConfig(dir)) return "cannot write " + (dir / "HOOK.CFG").string();
  if (auto failure = WriteStarterScreens(dir / "TXT")) return failure;
  return std::nullopt;
}

}  // namespace

bool ValidGitCapacity(unsigned long capacity) {
  return capacity >= 8 && capacity <= 65535 && capacity % 8 == 0;
}

common::SystemRecord NewSystemRecord(std::uint16_t gitCapacity) {
  common::SystemRecord r;
  r.DataVersion = common::kDataVersion;
  r.VersionStamp = common::kDataVersion;
  r.ProgramStamp = common::kProgramStamp;
  r.NextText = 1;
  r.GitCapacity = gitCapacity;
  for (std::size_t i = 0; i < kSessionMinutes.size(); ++i) r.SessionMinutes[i] = kSessionMinutes[i];
  r.YellFrom = 8 * 60;
  r.YellTo = 22 * 60;
  r.ConfCount = static_cast<std::uint16_t>(kOpenConfs.size());
  r.TopConf = static_cast<std::uint16_t>(kFirstOpenConf + kOpenConfs.size() - 1);
  r.AttrTable = kAttributes;
  r.ColourTable = kColours;
  r.BbsName = "KVIX BBS";
  r.NodelistDir = "nodelist\\";
  r.NetmailDir = "netmail\\";
  r.OutboundDir = "outbound\\";
  r.InboundDir = "inbound\\";
  r.LogDir = "log\\";
  r.SemaphoreDir = "semaphore\\";
  r.EditorCommand = std::string(kDefaultEditor);
  r.Origins[0] = r.BbsName;
  for (std::size_t i = 0; i < kOpenConfs.size(); ++i)
    r.AutoConfs[i] = static_cast<std::uint16_t>(kFirstOpenConf + i);
  r.LogFlags = common::kLogEnabled;
  return r;
}

std::optional<std::string> CreateStore(const fs::path& dir, std::uint16_t gitCapacity) {
  if (!ValidGitCapacity(gitCapacity)) return "the GIT capacity must be a multiple of 8 from 8 to 65528";
  if (platform::Exists(dir / "dat"))
    return (dir / "dat").string() + " exists: init never overwrites a store";
  if (!platform::MakeDirectories(dir)) return "cannot create " + dir.string();

  const fs::path staging = dir / kStagingName;
  std::error_code ec;
  fs::remove_all(staging, ec);  // what an interrupted init left
  if (!platform::MakeDirectories(staging / "dat")) return "cannot create " + (staging / "dat").string();
  {
    WorkingDirectory inStaging(staging);
    if (!inStaging.Ok()) return "cannot enter " + staging.string();
    if (auto failed = WriteDatFiles(gitCapacity)) return failed;
  }
  if (auto failed = WriteSharedFiles(dir)) return failed;
  if (auto failed = CreateMissingHostKeys(dir)) return failed;
  if (!platform::RenameFile(staging / "dat", dir / "dat")) return "cannot move the new store into " + dir.string();
  platform::SyncDirectory(dir);
  fs::remove_all(staging, ec);
  return std::nullopt;
}

}  // namespace tools
