// kvix/reading/reading_store_test_support.h: stores for whole-program reading
// tests: made by kvixsetup (through the scripted caller), then filled through
// the store routines in the test's own process before the board runs, and
// read back through them afterwards.
//
// Every texts written here is a board text with a subject and a body that
// name it ("Ärende" "Rot", body "kropp-Rot"), so a test can tell from the
// caller's screen which text it was shown. A comment carries its commented
// text's author as `ToName` and `ParentAuthor`, as the board's own comments
// do, so a tree climbs to its root.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/conference_store.h"
#include "common/file_access.h"
#include "common/lock_files.h"
#include "common/name_table.h"
#include "common/system_file.h"
#include "common/text_store.h"
#include "common/user.h"
#include "common/user_store.h"
#include "kvix/admin/password.h"
#include "kvix/terminal/char_tables.h"

namespace kvix::reading::testing {

// What a caller on ISO Latin 1 sees of a UTF-8 text, and types for it; the
// tests write their expectations in UTF-8 like the rest of the source.
inline std::string Latin1(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80 || i + 1 >= utf8.size()) {
      out += static_cast<char>(c);
      continue;
    }
    out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
  }
  return out;
}

// The store of one test; the working directory is the store while it lives.
class StoreFiller {
 public:
  explicit StoreFiller(const std::filesystem::path& store) : home_(std::filesystem::current_path()) {
    std::filesystem::current_path(store);
    common::File f = common::Open(common::kSystemFile, common::OpenMode::kReadOnly);
    std::array<std::byte, common::kSystemRecordSize> raw{};
    common::Get(f, raw, 0);
    system_ = common::DecodeSystem(raw);
    git_ = *common::ReadGit(f, system_.GitCapacity);
    common::Close(std::move(f));
    names_ = common::NameTable::Load();
    confs_.emplace(names_);
    confs_->SetGlobalNumbers([this](std::uint16_t i) { return git_.Raw(i) & common::kGitNumberMask; });
    texts_.emplace(system_, &git_, names_, *confs_);
    texts_->OpenTextFiles();
    confs_->OpenConfFiles();
  }
  ~StoreFiller() {
    confs_->CloseConfFiles();
    texts_->CloseTextFiles();
    common::SaveSystem(system_, &git_);
    common::ClearDirty();
    std::filesystem::current_path(home_);
  }
  StoreFiller(const StoreFiller&) = delete;
  StoreFiller& operator=(const StoreFiller&) = delete;

  common::SystemRecord& System() { return system_; }
  common::TextStore& Texts() { return *texts_; }

  // A user who logs in with `password`, sees texts in ISO Latin 1 and gets
  // no page pauses; member of the given conferences.
  void AddUser(std::uint16_t number, std::string_view name, std::string_view password, std::uint8_t level,
               std::vector<std::uint16_t> conferences) {
    common::User u = common::NewUserFromDefault(number, 1000000000, system_.GitCapacity);
    const std::string hash = admin::PasswordHash(password, admin::PasswordSalt(number));
    u.record.Password = hash.substr(2);
    u.record.Level = level;
    u.record.Charset = terminal::kCharsetIsoLatin;
    u.record.ScreenLines = 0;
    u.record.LoginCount = 3;
    u.record.LastOn = 1000000000;
    for (std::uint16_t c : conferences) {
      common::AddMember(u, c);
      SetMember(c, number);
    }
    names_.SetName(number, name);
    common::SaveUser(number, u, true);
    SaveConference(number, number, /*rights=*/6);
    SetMember(number, number);
    common::CountNewUser(system_, number);
  }

  void AddConference(std::uint16_t number, std::string_view name, std::uint8_t rights) {
    names_.SetName(number, name);
    SaveConference(number, 1, rights);
    system_.TopConf = std::max(system_.TopConf, number);
  }

  // Stores a text by `author` to `receivers`; a comment when `parent` is given.
  std::uint16_t Write(std::uint16_t author, std::vector<std::uint16_t> receivers, std::string_view subject,
                      std::optional<std::uint16_t> parent = std::nullopt) {
    common::TextHeader h;
    h.Author = author;
    h.Subject = std::string(subject);
    if (parent) {
      common::TextHeader p;
      EXPECT_TRUE(texts_->mGetHeader(*parent, p, common::kTextHeader));
      h.Parent = *parent;
      h.ParentAuthor = p.Author;
      h.ToName = names_.Name(p.Author);
    }
    const std::string body = "kropp-" + std::string(subject) + "\r";
    const std::uint32_t global =
        texts_->AddText(h, receivers, [&](common::BodyAppender& out) { return out.Append(body); });
    EXPECT_NE(global, 0u) << subject;
    return static_cast<std::uint16_t>(*git_.GitFind(global, system_.TextCount));
  }

 private:
  void SaveConference(std::uint16_t n, std::uint16_t creator, std::uint8_t rights) {
    common::ConferenceRecord c;
    ASSERT_EQ(confs_->LoadConf(n, c, common::kConfRecord), 0);
    c.Created = 1000000000 - 86400;
    c.ConfFlags = 0;
    c.Creator = creator;
    c.DefaultRights = rights;
    c.ConfDirty = common::kConfRecordChanged;
    confs_->ucSaveConf(n, c, true);
  }
  void SetMember(std::uint16_t conference, std::uint16_t user) {
    common::ConferenceRecord c;
    ASSERT_EQ(confs_->LoadConf(conference, c, common::kConfRecord), 0);
    common::SetMemberBit(c, user, true);
    c.ConfDirty = common::kConfRecordChanged;
    confs_->ucSaveConf(conference, c, true);
  }

  std::filesystem::path home_;
  common::SystemRecord system_;
  common::Git git_;
  common::NameTable names_;
  std::optional<common::ConferenceStore> confs_;
  std::optional<common::TextStore> texts_;
};

// A user's record with every part, read from the store in `store`.
inline common::User LoadStoredUser(const std::filesystem::path& store, std::uint16_t number) {
  const std::filesystem::path home = std::filesystem::current_path();
  std::filesystem::current_path(store);
  common::File f = common::Open(common::kSystemFile, common::OpenMode::kReadOnly);
  std::array<std::byte, common::kSystemRecordSize> raw{};
  common::Get(f, raw, 0);
  common::Close(std::move(f));
  common::User u = common::LoadUser(number, common::kAllParts, common::DecodeSystem(raw).GitCapacity);
  std::filesystem::current_path(home);
  return u;
}

}  // namespace kvix::reading::testing
