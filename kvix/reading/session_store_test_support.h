// kvix/reading/session_store_test_support.h: a board session on a fresh
// store in a scratch directory, prepared through the store routines, with
// the caller's keys scripted through the process key wait and a clock the
// test sets, and everything the caller would see recorded.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/conference_store.h"
#include "common/lock_files.h"
#include "common/system_file.h"
#include "common/user_store.h"
#include "kvix/parser/key_wait.h"
#include "kvix/board/board_store.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/text/display_name.h"
#include "kvix/board/program_settings.h"
#include "kvix/terminal/char_tables.h"
#include "kvix/terminal/process_output.h"
#include "kvix/terminal/recording_sinks_test_support.h"

namespace kvix::reading::testing {

// Keys typed by the caller; when they run out the carrier drops.
class ScriptedKeys : public parser::KeyDevices {
 public:
  // The line is up only while keys remain, so a command that asks for more than the test typed
  // ends with a lost carrier instead of waiting for good.
  bool LineUp() override { return !keys.empty(); }
  std::optional<std::uint8_t> ReadLineChar() override {
    if (keys.empty()) return std::nullopt;
    const auto c = static_cast<std::uint8_t>(keys.front());
    keys.pop_front();
    return c;
  }
  bool LineCharWaiting() override { return !keys.empty(); }
  // No console takes part: all keys reach the session over the line.
  std::optional<std::uint16_t> ReadConsoleKey() override { return std::nullopt; }
  bool ConsoleKeyWaiting() override { return false; }
  bool AbortKeyArrived() override { return false; }
  void SendLineByte(std::uint8_t) override {}
  std::uint32_t Now() override { return now; }
  // Returns at once and leaves `now` as it is; the clock moves only when a test changes it.
  void Wait(std::uint32_t) override {}

  void Type(std::string_view text) { keys.insert(keys.end(), text.begin(), text.end()); }
  std::deque<char> keys;
  std::uint32_t now = 1000000000;
};

class SessionStoreTest : public ::testing::Test {
 protected:
  // The system record, the GIT and the users made or loaded here must agree on this number of
  // texts.
  static constexpr std::uint16_t kCapacity = 400;
  static constexpr std::uint16_t kUser = 2;

  // The order matters. The working directory moves first, since the store is reached by relative
  // names; the files and the system record come next, and only then the users, whose records,
  // names and counts go into them. Output and key wait belong to the process, so their state is
  // replaced for each test.
  void SetUp() override {
    home_ = std::filesystem::current_path();
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() / ("kvix-session-" + std::to_string(random()));
    std::filesystem::create_directories(dir_ / "dat");
    std::filesystem::current_path(dir_);
    common::CreateUserFiles(common::DefaultUserRecord());
    common::CreateConferenceFiles();
    common::CreateTextFiles();
    board::BoardData& b = board::Board();
    b.system.record = common::SystemRecord{};
    b.system.record.DataVersion = common::kDataVersion;
    // Write relies on this start value when it turns a global number into an index.
    b.system.record.NextText = 1;
    b.system.record.GitCapacity = kCapacity;
    b.system.git = common::Git(kCapacity);
    common::Creat(std::string(common::kSystemFile));
    common::SaveSystem(b.system.record, &b.system.git);
    b.names = common::NameTable::Load();
    // The table is looked up at each call, so names set later by MakeUser and MakeConference are
    // found too.
    text::InstallNameSource([](std::uint16_t n) { return board::Board().names.Name(n); });
    common::ClearDirty();
    board::BoardConferences().InitConfCache();  // nothing of an earlier test's store
    board::OpenTextStore();
    MakeUser(1, "Sysop Sysopsson");
    MakeUser(kUser, "Zuv Zuvsson");
    terminal::Output& out = terminal::ProcessOutput();
    out.AttachLine(&line_);
    out.AttachConsole(nullptr);
    out.State() = terminal::OutputState{};
    // The caller's keys as an IBM terminal sends them.
    terminal::BuildInTable(terminal::ProcessCharTables().inTable, terminal::kCharsetIbm, false);
    parser::ProcessKeyWait().Attach(&keys_);
    parser::ProcessKeyWait().Hooks() = parser::KeyWaitHooks{};
  }

  // The recording line and the keys die with the fixture, so the process-wide output and key wait
  // must let go of them here. The old working directory is restored before the scratch directory
  // is removed; a failed removal does not fail the test.
  void TearDown() override {
    terminal::ProcessOutput().AttachLine(nullptr);
    parser::ProcessKeyWait().Attach(nullptr);
    board::CloseTextStore();
    board::ClearCurrentUser();
    board::ResetSessionTables();
    board::ResetReadingSession();
    std::filesystem::current_path(home_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Also serves users, whose own conference has the user's number. The record is loaded first, so
  // fields not set here keep their stored values, and ConfDirty tells the save which part changed.
  void MakeConference(std::uint16_t number, std::string_view name, std::uint8_t defaultRights,
                      std::uint16_t creator) {
    board::Board().names.SetName(number, name);
    common::ConferenceRecord c;
    ASSERT_EQ(board::BoardConferences().LoadConf(number, c, common::kConfRecord), 0);
    c.ConfFlags = 0;
    c.DefaultRights = defaultRights;
    c.Creator = creator;
    c.ConfDirty = common::kConfRecordChanged;
    board::BoardConferences().ucSaveConf(number, c, true);
    // Users and conferences have separate top numbers. The larger value wins, so they may be made
    // in any order.
    auto& top = number >= common::kFirstConference ? board::Board().system.record.TopConf
                                                   : board::Board().system.record.TopUser;
    top = std::max(top, number);
  }

  // A user is a user record plus a conference of the same number created by that user. Each call
  // raises UserCount, so make a number only once.
  void MakeUser(std::uint16_t number, std::string_view name) {
    common::User u = common::NewUserFromDefault(number, 1000, kCapacity);
    common::SaveUser(number, u, true);
    MakeConference(number, name, 7, number);
    ++board::Board().system.record.UserCount;
  }

  // The session user joins through both sides of the membership.
  void Join(std::uint16_t conference) {
    // LogIn must have run, as it chooses the user. This method saves only the conference side; the
    // membership is added to the user held by the session.
    board::CurrentUserState& who = board::CurrentUser();
    common::AddMember(who.user, conference);
    common::ConferenceRecord c;
    ASSERT_EQ(board::BoardConferences().LoadConf(conference, c, common::kConfRecord), 0);
    common::SetMemberBit(c, who.number, true);
    c.ConfDirty = common::kConfRecordChanged;
    board::BoardConferences().ucSaveConf(conference, c, true);
  }

  // Adds a one-line text by user 1 and returns its index in the store, not its global number: the
  // first text has global number 1 and index 0.
  std::uint16_t Write(std::vector<std::uint16_t> receivers) {
    common::TextHeader h;
    h.Author = 1;
    h.Subject = "Test";
    const std::uint32_t global = board::Board().texts.AddText(
        h, receivers, [](common::BodyAppender& out) { return out.Append("Hej\r"); });
    EXPECT_NE(global, 0u);
    return static_cast<std::uint16_t>(global - 1);  // numbers start at 1 in a fresh store
  }

  // Reads the user from the store, so stored changes must be saved before this call. The given
  // flags are added to the stored ones and the level becomes 10, in the session only.
  void LogIn(std::uint16_t number, std::uint32_t flags = 0) {
    board::CurrentUserState& who = board::CurrentUser();
    who.number = number;
    who.user = common::LoadUser(number, common::kAllParts, kCapacity);
    who.user.record.UserFlags |= flags;
    who.user.record.Level = 10;
    board::Program().argBuffer.clear();
  }

  std::string Seen() const { return line_.sent; }
  // Called between two commands, it leaves Seen with the output of the second alone.
  void ClearSeen() { line_.sent.clear(); }

  std::filesystem::path home_, dir_;
  terminal::testing::RecordingLine line_;
  ScriptedKeys keys_;
};

// The enum holds a bit position, not a mask: a flag with the value 3 gives 8.
inline std::uint32_t FlagBit(common::UserFlag f) { return 1U << static_cast<unsigned>(f); }

}  // namespace kvix::reading::testing
