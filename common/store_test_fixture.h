// common/store_test_fixture.h: a fresh store in a scratch directory, for the
// store's tests. The directory is the current directory while a test runs,
// as the system directory is for the programs.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/conference_store.h"
#include "common/fatal_report.h"
#include "common/git.h"
#include "common/lock_files.h"
#include "common/name_table.h"
#include "common/store_session.h"
#include "common/system_file.h"
#include "common/system_record.h"
#include "common/text_store.h"
#include "common/user_store.h"

namespace common {

// Records what the store tells the session, and plays a current conference.
class RecordingSession : public StoreSession {
 public:
  ConferenceRecord* CurrentConference(std::uint16_t number) override {
    return current && number == currentNumber ? current : nullptr;
  }
  std::optional<std::uint16_t> CurrentUser() const override { return user; }
  std::optional<std::uint8_t> CachedRights(std::uint16_t conf) const override {
    const auto at = rights.find(conf);
    if (at == rights.end()) return std::nullopt;
    return at->second;
  }
  void CacheRights(std::uint16_t conf, std::uint8_t r) override { rights[conf] = r; }
  void TextInsertedAt(std::uint16_t, std::size_t position) override { insertedAt.push_back(position); }
  void ReadingPositionReset(std::uint16_t) override { ++positionResets; }
  void TextAdded(std::uint16_t conf, std::uint16_t) override { ++added[conf]; }
  void TextRemoved(std::uint16_t conf, std::uint16_t) override { ++removed[conf]; }
  void AuthorWrote(std::uint16_t index, std::span<const std::uint16_t>, bool counted) override {
    written.push_back(index);
    if (counted) ++textsWritten;
  }
  void Print(std::string_view text) override { printed += text; }

  ConferenceRecord* current = nullptr;
  std::uint16_t currentNumber = 0;
  std::optional<std::uint16_t> user;
  std::map<std::uint16_t, std::uint8_t> rights;
  std::vector<std::size_t> insertedAt;
  int positionResets = 0;
  std::map<std::uint16_t, int> added, removed;
  std::vector<std::uint16_t> written;
  int textsWritten = 0;
  std::string printed;
};

// The whole file as bytes, as a test compares it with what a layout says.
inline std::vector<std::byte> FileBytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chars((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::byte> bytes(chars.size());
  for (std::size_t i = 0; i < chars.size(); ++i) bytes[i] = static_cast<std::byte>(chars[i]);
  return bytes;
}

// For death tests: the board's reports and exit codes, written to stderr
// where the test can see them.
inline void ReportToStderr() {
  FatalPolicy policy = KvixPolicy();
  policy.output = [](std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); };
  InstallPolicy(policy);
}

// An empty scratch directory with its "dat/", the current directory while a
// test runs; store failures are reported on stderr with the board's codes.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(::testing::TempDir()) /
           (std::string(info->test_suite_name()) + "_" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "dat");
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    ReportToStderr();
  }
  void TearDown() override {
    InstallPolicy(KvixPolicy());
    std::filesystem::current_path(oldCwd_);
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path dir_, oldCwd_;
};

class StoreTest : public ::testing::Test {
 protected:
  static constexpr std::uint16_t kCapacity = 400;

  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("kvix-store-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(dir_ / "dat");
    std::filesystem::current_path(dir_);
    CreateUserFiles(DefaultUserRecord());
    CreateConferenceFiles();
    CreateTextFiles();
    system.DataVersion = kDataVersion;
    system.NextText = 1;
    system.GitCapacity = kCapacity;
    git = Git(kCapacity);
    Creat(std::string(kSystemFile));
    SaveSystem(system, &git);
    names = NameTable::Load();
    ClearDirty();  // forget a "dirty.lck" that an earlier test's store made
    texts.OpenTextFiles();
  }

  void TearDown() override {
    texts.CloseTextFiles();
    std::filesystem::current_path(home_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // An open conference (or a mailbox) with its own name.
  void MakeConference(std::uint16_t number, std::string_view name, std::uint8_t defaultRights = 7,
                      std::uint16_t creator = 1) {
    names.SetName(number, name);
    ConferenceRecord c;
    ASSERT_EQ(confs.LoadConf(number, c, kConfRecord), 0);
    c.ConfFlags = 0;
    c.DefaultRights = defaultRights;
    c.Creator = creator;
    c.ConfDirty = kConfRecordChanged;
    confs.ucSaveConf(number, c, true);
  }

  void MakeUser(std::uint16_t number, std::string_view name) {
    User u = NewUserFromDefault(number, 1000, kCapacity);
    SaveUser(number, u, true);
    MakeConference(number, name, 7, number);
    system.UserCount++;
    system.TopUser = std::max(system.TopUser, number);
  }

  ConferenceRecord Load(std::uint16_t number, unsigned parts = kConfTextList | kConfRightsList) {
    ConferenceRecord c;
    EXPECT_EQ(confs.LoadConf(number, c, parts), 0);
    return c;
  }

  // A text by user 1 to `receivers`, commenting `parent`.
  std::uint32_t Write(std::vector<std::uint16_t> receivers, std::string_view body = "Hej\r",
                      std::uint16_t parent = kNoParent) {
    TextHeader h;
    h.Author = 1;
    h.Parent = parent;
    h.Subject = "Test";
    return texts.AddText(h, receivers, [&](BodyAppender& out) { return out.Append(body); });
  }

  std::uintmax_t SizeOf(const char* file) { return std::filesystem::file_size(file); }

  std::filesystem::path home_, dir_;
  SystemRecord system;
  Git git;
  NameTable names;
  RecordingSession session;
  ConferenceStore confs{names, &session};
  TextStore texts{system, &git, names, confs, &session};
};

}  // namespace common
