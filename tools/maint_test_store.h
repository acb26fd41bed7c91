// tools/maint_test_store.h: stores for the maintenance run's tests and
// benchmark, built through the store's own routines (the saver of texts,
// the conference and user routines), as the board and the tosser leave them.
//
// A MaintTestStore makes a new store in its directory and works inside it
// (the directory is the current directory while it lives). Times are given
// in days before `now`; Finish saves every user, the system record and the
// GIT and removes "dirty.lck", so the store is one a session left behind.
#pragma once

#include <cassert>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/conference_store.h"
#include "common/lock_files.h"
#include "common/name_table.h"
#include "common/read_counts.h"
#include "common/system_file.h"
#include "common/text_store.h"
#include "common/user_store.h"
#include "platform/console/cp437_literal.h"
#include "tools/maint_plan.h"
#include "tools/store_creation.h"

namespace tools::maint_test {

namespace fs = std::filesystem;
using namespace platform::cp437_literals;

class MaintTestStore {
 public:
  MaintTestStore(const fs::path& dir, std::uint16_t capacity, std::uint32_t now)
      : home_(fs::current_path()), now_(now) {
    fs::remove_all(dir);
    const std::optional<std::string> failed = CreateStore(dir, capacity);
    assert(!failed && "a new test store");
    (void)failed;
    fs::current_path(dir);
    system_ = common::LoadSystemForKvix();
    names_ = common::NameTable::Load();
    texts_.OpenTextFiles();
  }
  ~MaintTestStore() {
    if (texts_.IsOpen()) Finish();
    fs::current_path(home_);
  }

  std::uint32_t DaysAgo(double days) const { return now_ - static_cast<std::uint32_t>(days * kSecondsPerDay); }

  void AddUser(std::uint16_t number, std::string_view name, std::uint16_t lifeDays = 0, double lastOnDaysAgo = 1) {
    common::User u = common::NewUserFromDefault(number, DaysAgo(lastOnDaysAgo + 1), capacity());
    u.record.LifeDays = lifeDays;
    u.record.LastOn = DaysAgo(lastOnDaysAgo);
    u.record.Level = 5;
    AddConference(number, name, 0, 0, number);
    system_.record.UserCount++;
    system_.record.TopUser = std::max(system_.record.TopUser, number);
    users_.emplace(number, std::move(u));
  }

  void AddConference(std::uint16_t number, std::string_view name, std::uint16_t textLifeDays,
                     std::uint16_t maxTexts, std::uint16_t creator = 1, std::uint8_t type = 0) {
    names_.SetName(number, name);
    common::ConferenceRecord c;
    [[maybe_unused]] const int loaded = confs_.LoadConf(number, c, common::kConfRecord);
    assert(loaded == 0);
    c.ConfFlags = 0;
    c.DefaultRights = 7;
    c.Creator = creator;
    c.TextLifeDays = textLifeDays;
    c.MaxTexts = maxTexts;
    c.ConfType = type;
    c.ExportMark = type >= 2 ? 0xFFFF : c.ExportMark;
    c.ConfDirty = common::kConfRecordChanged;
    confs_.ucSaveConf(number, c, true);
    if (number >= common::kFirstConf) {
      system_.record.ConfCount++;
      system_.record.TopConf = std::max(system_.record.TopConf, number);
    }
  }

  // A text by `author` that arrived `daysAgo` days before now; its index.
  std::uint16_t Write(std::uint16_t author, std::vector<std::uint16_t> receivers, double daysAgo,
                      std::string_view body, std::uint16_t parent = common::kNoParent, std::uint8_t flags = 0) {
    common::TextHeader h;
    h.Author = author;
    h.Parent = parent;
    h.TextFlags = flags;
    h.Subject = std::string("Ämne "_cp437) + std::to_string(system_.record.TextCount);
    if (parent != common::kNoParent) h.ToName = names_.Name(1);
    const std::uint32_t at = DaysAgo(daysAgo);
    texts_.SetClock([at] { return at; });
    const std::uint16_t index = system_.record.TextCount;
    [[maybe_unused]] const std::uint32_t number =
        texts_.AddText(h, receivers, [&](common::BodyAppender& out) { return out.Append(body); });
    assert(number != 0 && "the test store has room");
    if (users_.contains(author)) MarkRead(author, index);
    return index;
  }

  void MarkRead(std::uint16_t user, std::uint16_t index) {
    common::ReadCounts counts;
    common::MarkRead(users_.at(user), index, {}, false, counts);
  }
  void Mark(std::uint16_t user, std::uint16_t index) {
    common::AddMarked(users_.at(user), index);
  }
  void SetPresentation(std::uint16_t user, std::uint32_t number) {
    users_.at(user).record.Presentation = number;
    users_.at(user).UserDirty |= common::kUserChanged;
  }
  // Deletes the text as the board does: out of every receiver's list, the
  // deleted flag in the header and the GIT.
  void Delete(std::uint16_t index) {
    common::TextHeader h;
    std::vector<std::uint16_t> receivers;
    [[maybe_unused]] const bool got = texts_.mGetHeader(index, h, common::kTextHeader | common::kTextReceivers, &receivers);
    assert(got);
    for (const std::uint16_t r : receivers) confs_.mSubMsg(index, common::ReceiverNumber(r));
    h.TextFlags |= common::kTextDeleted;
    h.TextFlags2 = 0;
    texts_.PutHeader(index, h);
    system_.git.MarkDeleted(index);
  }

  // The export mark of a conference, as the tosser's scan leaves it.
  void SetExportMark(std::uint16_t number, std::uint16_t mark) {
    common::ConferenceRecord c;
    [[maybe_unused]] const int loaded = confs_.LoadConf(number, c, common::kConfRecord);
    c.ExportMark = mark;
    c.ConfDirty = common::kConfRecordChanged;
    confs_.ucSaveConf(number, c, true);
  }

  std::uint32_t GlobalNumber(std::uint16_t index) const { return system_.git.GitNumber(index).number; }
  std::uint16_t capacity() const { return system_.record.GitCapacity; }

  void Finish() {
    texts_.CloseTextFiles();
    for (auto& [number, user] : users_) {
      user.UserDirty |= common::kUserChanged;
      common::SaveUser(number, user, false);
    }
    common::SaveSystem(system_.record, &system_.git);
    common::ClearDirty();
  }

 private:
  fs::path home_;
  std::uint32_t now_;
  common::LoadedSystem system_;
  common::NameTable names_;
  common::ConferenceStore confs_{names_};
  common::TextStore texts_{system_.record, &system_.git, names_, confs_};
  std::map<std::uint16_t, common::User> users_;
};

}  // namespace tools::maint_test
