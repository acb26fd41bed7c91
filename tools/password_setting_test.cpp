// "kvixsetup passwd" run as the sysop runs it: the real program on a store
// made by "kvixsetup init" with two users added as a store brought from
// elsewhere would hold them, the password on standard input (from a file or
// typed at a terminal in tmux), and the record read back byte by byte.
#include "tools/password_setting.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/name_table.h"
#include "common/user_record.h"
#include "kvix/admin/password.h"
#include "platform/console/cp437_literal.h"
#include "platform/process/run_program.h"
#include "platform/time/deadline.h"
#include "platform/time/delay.h"
#include "tools/setup_test_support.h"

namespace tools {

using namespace platform::cp437_literals;

namespace {

namespace fs = std::filesystem;
using setup_test::ReadWhole;

constexpr std::size_t kUserSize = 357;    // one record of "dat/users.dat"
// An all-zero field means no password, which is what --clear leaves. Otherwise it holds the hash
// without its first two characters.
constexpr std::size_t kPasswordAt = 185;  // its 11 password bytes
constexpr std::size_t kLevelAt = 9;

fs::path Binary(const char* name) { return fs::path(BBS_BINARY_DIR) / "bin" / name; }

// The stream is a temporary, so it is flushed and closed when the statement ends. The bytes are
// therefore in the file before a test starts the next program. Binary mode and writing a
// std::string keep NULs and line ends as they are.
void WriteWhole(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

struct PasswdRun {
  int code;
  std::string out, err;
};

// A store with user 1 "Zez Azod" (level 10) and user 2 "Åsa Öberg" (level
// 2), both copies of the default user, without passwords.
class PasswdTest : public ::testing::Test {
 protected:
  // Init makes the store; the names and user records are then patched straight into its files, so
  // the tests do not depend on any other command to add users. A user's number is the index of the
  // record, with the default user at 0.
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) / ("passwd_" + std::to_string(std::random_device{}()));
    store_ = root_ / "board";
    fs::create_directories(root_);
    ASSERT_EQ(platform::RunProgram({Binary("kvixsetup").string(), {"init", store_.string()}}), 0);
    const std::string names = ReadWhole(store_ / "dat/names.dat");
    common::NameTable table = common::NameTable::FromBytes(std::as_bytes(std::span(names)));
    table.SetInMemory(1, "Zez Azod");
    table.SetInMemory(2, "Åsa Öberg"_cp437);
    const std::vector<std::byte> encoded = table.Encode();
    WriteWhole(store_ / "dat/names.dat",
               std::string(reinterpret_cast<const char*>(encoded.data()), encoded.size()));
    std::string users = ReadWhole(store_ / "dat/users.dat");
    // The appended records must land at indexes 1 and 2, that is at bytes 357 and 714. That holds
    // only if init left exactly one record.
    ASSERT_EQ(users.size(), kUserSize);
    for (const char level : {'\x0a', '\x02'}) {
      // Record 0 is copied each time, even after the string has grown, so both users start from
      // the default and differ only in the level byte.
      std::string record = users.substr(0, kUserSize);
      record[kLevelAt] = level;
      users += record;
    }
    WriteWhole(store_ / "dat/users.dat", users);
  }
  void TearDown() override {
    // With an error_code the removal reports failure instead of throwing, so a leftover directory
    // cannot fail a test that passed.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // kvixsetup passwd with `input` on standard input from a file, so no
  // password is ever a word of a command line.
  PasswdRun Passwd(const std::string& who, const std::string& input, bool clear = false) {
    WriteWhole(root_ / "input", input);
    // The store and the user go in as "$1" and "$2", so "zez AZOD" stays one argument and needs no
    // quoting of its own. The other paths stand in single quotes and must not contain one. Because
    // of exec the exit code is the program's own.
    const std::string script = "exec '" + Binary("kvixsetup").string() + "' passwd \"$1\" \"$2\" " +
                               (clear ? "--clear " : "") + "<'" + (root_ / "input").string() +
                               "' >'" + (root_ / "out").string() + "' 2>'" +
                               (root_ / "err").string() + "'";
    PasswdRun r{};
    // The word "sh" after the script fills $0; without it the store would take that place and the
    // user would become "$1".
    r.code = platform::RunProgram({"/bin/sh", {"-c", script, "sh", store_.string(), who}});
    r.out = ReadWhole(root_ / "out");
    r.err = ReadWhole(root_ / "err");
    return r;
  }

  std::string Users() { return ReadWhole(store_ / "dat/users.dat"); }
  // For user 2 the field starts at 2 * 357 + 185 = 899.
  std::string PasswordField(int user) { return Users().substr(user * kUserSize + kPasswordAt, 11); }

  fs::path root_, store_;
};

// Computes the expected field independently of the program under test. The password must already
// be in lower case, since nothing here folds it. The user number picks the salt, so the same
// password gives another field for another user.
std::string BoardField(const std::string& lowerPassword, std::uint16_t user) {
  return kvix::admin::PasswordHash(lowerPassword, kvix::admin::PasswordSalt(user)).substr(2);
}

TEST_F(PasswdTest, StoresWhatTheBoardStoresForTheSamePasswordAndUser) {
  struct Case {
    const char* who;
    const char* typed;
    const char* asTheBoardTakesIt;  // its password prompts give lower case
    int user;
  };
  const Case cases[] = {
      {"1", "hemlig\n", "hemlig", 1},
      {"zez AZOD", "Abcdefgh\r\n", "abcdefgh", 1},
      {"åsa öberg", "a.b/9", "a.b/9", 2},  // no line end: the end of input ends it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    // Taken anew for each case, because the cases share one store and the second overwrites what
    // the first stored for user 1.
    const std::string before = Users();
    const PasswdRun r = Passwd(c.who, c.typed);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string field = PasswordField(c.user);
    EXPECT_EQ(field, BoardField(c.asTheBoardTakesIt, static_cast<std::uint16_t>(c.user)));
    std::string typedAtLogin = c.asTheBoardTakesIt;
    EXPECT_TRUE(
        kvix::admin::CheckPassword(field, typedAtLogin, static_cast<std::uint16_t>(c.user)));
    // Nothing but those 11 bytes changed.
    std::string after = Users();
    // Puts the old 11 bytes back into the new file, so one comparison of the whole file covers
    // every other byte and the length too.
    after.replace(c.user * kUserSize + kPasswordAt, 11,
                  before.substr(c.user * kUserSize + kPasswordAt, 11));
    EXPECT_EQ(after, before);
    // The password may appear neither in the users file nor in anything the program prints.
    EXPECT_EQ(Users().find(c.asTheBoardTakesIt), std::string::npos);
    EXPECT_EQ((r.out + r.err).find(c.asTheBoardTakesIt), std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find("is set"), std::string::npos) << r.out;
  }
  EXPECT_NE(PasswordField(1), BoardField("a.b/9", 1)) << "the salt is the user number's";
  // A successful run leaves neither its temporary users file nor the lock behind; a lock left
  // there would make the next run refuse.
  EXPECT_FALSE(fs::exists(store_ / "dat/users.dat.new"));
  EXPECT_FALSE(fs::exists(store_ / "KVIX.LCK"));

  // Clearing reads no password: the input is empty, which without --clear is refused with "no
  // password". User 1's field must survive it.
  const PasswdRun cleared = Passwd("2", "", true);
  ASSERT_EQ(cleared.code, 0) << cleared.err;
  EXPECT_EQ(PasswordField(2), std::string(11, '\0'));
  EXPECT_NE(PasswordField(1), std::string(11, '\0'));
}

// The new users file keeps the old one's permissions: hashes the sysop kept
// from other eyes stay so.
TEST_F(PasswdTest, TheUsersFileKeepsItsPermissions) {
  const fs::perms ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
  // Two modes are tried, so a program that gave the new file one fixed mode would fail at least
  // one of them.
  for (const fs::perms mode : {ownerOnly, ownerOnly | fs::perms::group_read}) {
    SCOPED_TRACE(static_cast<int>(mode));
    fs::permissions(store_ / "dat/users.dat", mode, fs::perm_options::replace);
    const std::string before = Users();
    // The passwords differ because the same password for the same user gives the same 11 bytes,
    // and the check that the file changed would then fail in the second round.
    const PasswdRun r = Passwd("1", mode == ownerOnly ? "hemlig\n" : "annan\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(Users(), before);
    EXPECT_EQ(fs::status(store_ / "dat/users.dat").permissions(), mode);
  }
}

TEST_F(PasswdTest, RefusesBadPasswordsUnknownUsersAndARunningBoardAndWritesNothing) {
  struct Case {
    const char* who;
    const char* typed;
    const char* lockFile;  // present while it runs, or nullptr
    const char* said;
  };
  // The lengths 3 and 9 lie just outside the limits. "åäöx" has an allowed length, so only its
  // letters can be the reason. An empty line and no input at all are told apart by their messages.
  const Case cases[] = {
      {"1", "abc\n", nullptr, "4 to 8 characters"},
      {"1", "abcdefghi\n", nullptr, "4 to 8 characters"},
      {"1", "abc_de\n", nullptr, "only a-z"},
      {"1", "åäöx\n", nullptr, "only a-z"},
      {"1", "\n", nullptr, "4 to 8 characters"},
      {"1", "", nullptr, "no password"},
      {"3", "hemlig\n", nullptr, "no user 3"},
      {"0", "hemlig\n", nullptr, "no user 0"},
      {"Zez", "hemlig\n", nullptr, "no user called"},  // a whole name, no abbreviation
      {"1", "hemlig\n", "KVIX.LCK", "running"},
      {"1", "hemlig\n", "maint.lck", "maintenance"},
  };
  const std::string before = Users();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.who) + " " + c.typed);
    // An empty file is enough, since the lock counts by being there. It is removed right after the
    // run so that it cannot cause the refusal in a later case.
    if (c.lockFile != nullptr) WriteWhole(store_ / c.lockFile, "");
    const PasswdRun r = Passwd(c.who, c.typed);
    if (c.lockFile != nullptr) fs::remove(store_ / c.lockFile);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was written"), std::string::npos) << r.err;
    EXPECT_EQ(Users(), before);
  }
  // A surplus word is a usage error with exit code 2, distinct from the 1 of the refusals above.
  EXPECT_EQ(platform::RunProgram(
                {Binary("kvixsetup").string(), {"passwd", store_.string(), "1", "hemlig"}}),
            2)
      << "a password on the command line is not taken";
}

bool TmuxAvailable() { return platform::FindProgram("tmux").has_value(); }

// At a terminal the password is asked for twice and never shown.
TEST_F(PasswdTest, AtATerminalThePasswordIsTypedTwiceWithoutEcho) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  std::string socket;
  const auto tmux = [&](std::vector<std::string> words) {
    // These options must stand before the tmux command word. The private socket gives each case a
    // server of its own, and /dev/null as configuration keeps the user's settings out.
    words.insert(words.begin(), {"-L", socket, "-f", "/dev/null"});
    return platform::RunProgram({"tmux", std::move(words)});
  };
  const auto screen = [&] {
    // The ";" is a word of its own that chains two tmux commands in one call: the pane goes into
    // buffer "p", and the buffer into a file.
    tmux({"capture-pane", "-b", "p", "-t", "pw", ";", "save-buffer", "-b", "p",
          (root_ / "screen").string()});
    return ReadWhole(root_ / "screen");
  };
  // Looks every 50 ms for at most 6 seconds, as the program in the pane runs on its own and its
  // output arrives at no fixed moment.
  const auto shows = [&](const std::string& text) {
    const platform::Deadline giveUp = platform::Deadline::After(6000);
    while (screen().find(text) == std::string::npos) {
      if (giveUp.Expired()) return false;
      platform::Delay(50);
    }
    return true;
  };
  struct Case {
    const char* first;
    const char* second;
    const char* said;
    int code;
  };
  // Capitals count as the board counts them: not at all.
  const Case cases[] = {{"hemlig", "hemlog", "differ", 1}, {"Hemlig", "hemliG", "is set", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    socket = "passwd_" + std::to_string(std::random_device{}());
    // The same shell then prints the exit code and the terminal's echo state, which the program
    // must have restored. The sleep keeps the pane open, since it would close with its last
    // process and leave no screen to read.
    const std::string line = "'" + Binary("kvixsetup").string() + "' passwd '" + store_.string() +
                             "' 1; echo \"exit $?\"; stty -a | grep -o ' -\\?echo '; exec sleep 60";
    ASSERT_EQ(tmux({"new-session", "-d", "-x", "100", "-y", "20", "-s", "pw", line}), 0);
    ASSERT_TRUE(shows("New password:")) << screen();
    tmux({"send-keys", "-t", "pw", c.first, "Enter"});
    ASSERT_TRUE(shows("The same again:")) << screen();
    tmux({"send-keys", "-t", "pw", c.second, "Enter"});
    ASSERT_TRUE(shows("exit ")) << screen();
    // Must be read before kill-server, which takes the pane with it.
    const std::string shown = screen();
    tmux({"kill-server"});
    EXPECT_NE(shown.find(c.said), std::string::npos) << shown;
    EXPECT_NE(shown.find("exit " + std::to_string(c.code)), std::string::npos) << shown;
    EXPECT_EQ(shown.find(c.first), std::string::npos) << shown;
    EXPECT_EQ(shown.find(c.second), std::string::npos) << shown;
    // The grep prints " echo " when echo is on and " -echo " when it is off, so a line without the
    // dash proves that it is on.
    EXPECT_NE(shown.find("\n echo\n"), std::string::npos) << "echo is not back on: " << shown;
  }
  EXPECT_EQ(PasswordField(1), BoardField("hemlig", 1));
}

}  // namespace
}  // namespace tools
