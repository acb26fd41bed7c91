// The real kvix binary in a temporary store: arguments and files in, message,
// exit code and the lock and marker files out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/charset_tables.h"
#include "common/name_table.h"
#include "common/system_record.h"
#include "common/text_header.h"
#include "platform/file/byte_order.h"
#include "platform/process/run_program.h"

namespace kvix::startup {
namespace {

namespace fs = std::filesystem;

// A run that ends before anybody logged in (the operator's loop tells it
// from the 2 of an ended session).
constexpr int kLoginFailed = 4;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteBytes(const fs::path& p, std::span<const std::byte> bytes) {
  WriteAll(p, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

fs::path SetupProgram() { return fs::path(BBS_BINARY_DIR) / "bin" / "kvixsetup"; }

// Sets `DataVersion`, the little-endian u16 at offset 0 of "dat/system.dat".
void PatchDataVersion(const fs::path& dir, std::uint16_t version) {
  std::fstream f(dir / "dat/system.dat", std::ios::binary | std::ios::in | std::ios::out);
  const char bytes[2] = {static_cast<char>(version & 0xFF), static_cast<char>(version >> 8)};
  f.write(bytes, 2);
}

// A store as the setup program leaves it; without the setup program, the
// least the board opens: system record and GIT, names, case tables and
// empty text files, logging into the system directory.
void MakeStore(const fs::path& dir, std::uint16_t dataVersion) {
  if (fs::exists(SetupProgram())) {
    ASSERT_EQ(platform::RunProgram({SetupProgram().string(), {"init", dir.string()}}), 0);
    ASSERT_EQ(platform::RunProgram({SetupProgram().string(), {"set", dir.string(), "dir.log", ""}}), 0);
    PatchDataVersion(dir, dataVersion);
    return;
  }
  fs::create_directories(dir / "dat");
  common::SystemRecord record;
  record.DataVersion = dataVersion;
  record.NextText = 1;
  record.GitCapacity = 16;
  record.LogFlags = common::kLogEnabled;
  auto bytes = common::EncodeSystem(record);
  std::vector<std::byte> file(bytes.begin(), bytes.end());
  file.resize(file.size() + 4 * 16, std::byte{0});
  WriteBytes(dir / "dat/system.dat", file);
  WriteBytes(dir / "dat/names.dat", common::NameTable().Encode());
  ASSERT_TRUE(common::WriteDefaultCaseFile(dir / "ulcase.dat"));
  for (const char* name : {"dat/msghdr.dat", "dat/msgtxt.dat", "dat/spillrcv.dat",
                           "dat/spillrpl.dat"})
    WriteAll(dir / name, "");
}

struct ProgramRun {
  int exitCode;
  std::string output;
};

class KvixProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("kvix_prog_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    store_ = root_ / "board";
    bin_ = root_ / "bin";
    fs::create_directories(bin_);
    MakeStore(store_, 7);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs kvix with the store as KVIX, the stand-in bin directory first on
  // PATH, standard input from /dev/null.
  ProgramRun Kvix(const std::string& args, const std::string& extraEnv = "") {
    const std::string kvix = std::string(BBS_BINARY_DIR) + "/bin/kvix";
    const fs::path out = root_ / "out.txt";
    const std::string script = "cd '" + root_.string() + "' && env KVIX='" + store_.string() +
                               "' PATH='" + bin_.string() + ":/usr/bin:/bin' " + extraEnv + " '" +
                               kvix + "' " + args + " </dev/null >'" + out.string() + "' 2>&1";
    const int code = platform::RunProgram({"/bin/sh", {"-c", script}});
    return {code, ReadAll(out)};
  }

  void Hook(const std::string& body) {
    const fs::path hook = bin_ / "hook";
    WriteAll(hook, "#!/bin/sh\n" + body + "\n");
    fs::permissions(hook, fs::perms::owner_all);
  }

  bool Has(const char* name) const { return fs::exists(store_ / name); }

  fs::path root_, store_, bin_;
};

TEST_F(KvixProgramTest, CommandLineRefusals) {
  struct Case {
    const char* args;
    int exitCode;
    const char* output;
  };
  const std::string banner = "\nKVIX version 0.90 (Jun 08 1996)\nFree software; see the README for the terms.\n";
  const std::string usage =
      "\nUsage  : KVIX [options]\nOptions: -? = Help\n         -a = Call HOOK.EXE\n"
      "         -n = Do not hangup at logout\n         -b = Set baudrate\n"
      "         -p = Set communications port\n         -t = Set timelimit\n"
      "         -u = Set username\n";
  const Case cases[] = {
      {"-?", 37, ""},
      {"/x", 37, ""},
      {"-b", 37, "Invalid baudrate.\n"},
      {"-bx", 37, "Invalid baudrate.\n"},
      {"-b 2400", 37, "Invalid baudrate.\n"},
      {"-p1x", 37, "Invalid port.\n"},
      {"-p256", 37, "Invalid port.\n"},
      {"-t", 37, "Invalid time limit.\n"},
      {"-u", 37, "Username not supplied.\n"},
      {"-u '   '", 37, "Username not supplied.\n"},
      {"-a", 37, "Port not supplied.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun run = Kvix(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (std::string(c.args) == "-?")
      EXPECT_EQ(run.output, banner + usage);
    else if (std::string(c.args) == "/x")
      EXPECT_EQ(run.output, banner + "\nUnknown flag: /x\n" + usage);
    else
      EXPECT_EQ(run.output, c.output);
    EXPECT_FALSE(Has("KVIX.LCK"));
  }
}

TEST_F(KvixProgramTest, StoreAndLockRefusals) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    int exitCode;
    std::string output;
    bool lockAfter;
    bool dirtyAfter = false;  // an earlier run's marker survives a refusal
  };
  const Case cases[] = {
      {"no directory", [&] { fs::remove_all(store_); }, 32,
       "Can not change to directory '" + store_.string() + "'\n", false},
      {"no system record", [&] { fs::remove(store_ / "dat/system.dat"); }, 33,
       "SYSTEM.DAT does not exist, please run SETUP\n", false},
      {"another run holds the lock", [&] { WriteAll(store_ / "KVIX.LCK", ""); }, 38,
       "KVIX: not a multiuser system.\n", true},
      {"data version 6", [&] { PatchDataVersion(store_, 6); }, 33,
       "Data version 6 not supported, v7-v7 is required.\n", false},
      {"data version 8", [&] { PatchDataVersion(store_, 8); }, 33,
       "Data version 8 not supported, v7-v7 is required.\n", false},
      {"maintenance", [&] {
         WriteAll(store_ / "maint.lck", "");
         WriteAll(store_ / "dirty.lck", "");
       }, 33, "Data files invalid, please contact Sysop.\n", false, true},
      {"no driver for the port", [] {}, 34, "Unable to find FOSSIL-driver\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(store_);
    MakeStore(store_, 7);
    fs::remove(store_ / "lined.cfg");  // no line driver serves port 1
    c.prepare();
    const ProgramRun run = Kvix(std::string(c.name) == "no driver for the port" ? "-p1 -b2400" : "");
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(Has("KVIX.LCK"), c.lockAfter);
    EXPECT_EQ(Has("dirty.lck"), c.dirtyAfter);
    EXPECT_FALSE(Has("SYSFIX.LCK"));  // no refusal runs a repair
  }
}

TEST_F(KvixProgramTest, MissingCaseTablesIsAFatalFileError) {
  fs::remove(store_ / "ulcase.dat");
  const ProgramRun run = Kvix("-?");
  EXPECT_EQ(run.exitCode, 16);
  EXPECT_EQ(run.output.rfind("File 'ulcase.dat'", 0), 0u) << run.output;
  EXPECT_NE(run.output.find("%%% Error in Open() - File file"), std::string::npos) << run.output;
}

TEST_F(KvixProgramTest, InterruptedRunIsRepairedThenStartsNormally) {
  WriteAll(store_ / "dirty.lck", "");
  ProgramRun run = Kvix("");
  EXPECT_EQ(run.exitCode, 3);
  // The repair's progress follows its first line and ends with its verdict.
  EXPECT_EQ(run.output.rfind("System files may be corrupt, calling fixGit()\n", 0), 0u) << run.output;
  const std::string verdict = "fixGit() ready, pray to ASCII that everything is OK.";
  EXPECT_TRUE(run.output.size() >= verdict.size() &&
              run.output.compare(run.output.size() - verdict.size(), verdict.size(), verdict) == 0)
      << run.output;
  EXPECT_TRUE(Has("SYSFIX.LCK"));
  EXPECT_FALSE(Has("dirty.lck"));
  EXPECT_FALSE(Has("KVIX.LCK"));

  // The next start is a normal one: it reaches the login, where nobody can
  // type at a console without a terminal, so the run ends as a failed login.
  run = Kvix("");
  EXPECT_EQ(run.exitCode, kLoginFailed) << run.output;
  EXPECT_FALSE(Has("KVIX.LCK"));
  EXPECT_FALSE(Has("dirty.lck"));
}

// A repair that has more to say than a screen holds (each dropped comment is
// a "%" line) runs to its end at a console without a terminal: nobody needs
// to answer a page pause before a session.
TEST_F(KvixProgramTest, LongRepairRunsToItsEndWithoutATerminal) {
  constexpr std::uint16_t kTexts = 8;
  std::string headers;
  for (std::uint16_t i = 0; i < kTexts; ++i) {
    common::TextHeader h;
    h.Gn = i + 1u;
    h.BodyPos = 0;
    h.BodyLength = 4;
    h.RcvCount = 1;
    h.Rcv[0] = 513;
    h.RplCount = common::kHeaderComments;
    for (std::uint16_t& c : h.Rpl) c = 900;  // no such text: the repair drops it
    h.Subject = "text " + std::to_string(i);
    const auto bytes = common::EncodeTextHeader(h);
    headers.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  WriteAll(store_ / "dat/msghdr.dat", headers);
  WriteAll(store_ / "dat/msgtxt.dat", std::string(16, 'x'));
  WriteAll(store_ / "dirty.lck", "");

  const ProgramRun run = Kvix("");
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '%'),
            kTexts * static_cast<std::ptrdiff_t>(common::kHeaderComments));
  EXPECT_NE(run.output.find("fixGit() ready, pray to ASCII that everything is OK."),
            std::string::npos) << run.output;
  EXPECT_TRUE(Has("SYSFIX.LCK"));
  EXPECT_FALSE(Has("dirty.lck"));
  EXPECT_FALSE(Has("KVIX.LCK"));
}

TEST_F(KvixProgramTest, NormalStartLogsItsBannerAndLeavesNoLock) {
  const ProgramRun run = Kvix("-u 'Kalle Anka'");
  EXPECT_EQ(run.exitCode, kLoginFailed) << run.output;
  EXPECT_FALSE(Has("KVIX.LCK"));
  const std::string banner =
      "\r\n----------  (Sun|Mon|Tue|Wed|Thu|Fri|Sat) [0-9]{1,2} [A-Z][a-z]{2} [0-9]{2}, KVIX 0\\.90\r\n";
  EXPECT_TRUE(std::regex_match(ReadAll(store_ / "KVIX.LOG"), std::regex(banner)));
  // A second start appends a second banner.
  EXPECT_EQ(Kvix("").exitCode, kLoginFailed);
  EXPECT_TRUE(std::regex_match(ReadAll(store_ / "KVIX.LOG"), std::regex(banner + banner)));
}

TEST_F(KvixProgramTest, FrontEndExitCodes) {
  struct Case {
    const char* hook;  // empty: no hook on PATH
    int exitCode;
    const char* output;
  };
  const Case cases[] = {
      {"exit 1", 1, ""},
      {"exit 0", 0, ""},
      {"exit 255", 255, ""},
      {"exit 201", 201, ""},
      {"exit 22", 16, "Unknown errorlevel from HOOK.EXE: 22\n"},
      // A console login at a console without a terminal: nobody can answer.
      {"exit 2", kLoginFailed, nullptr},
      {"[ \"$1\" = 1zcJ ] && exit 2; exit 99", kLoginFailed, nullptr},
      {"kill -TERM $PPID; exit 2", 2, ""},
      {"", 32, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hook);
    fs::remove(bin_ / "hook");
    if (*c.hook != '\0') Hook(c.hook);
    const ProgramRun run = Kvix("-a -p1 -u 'Kalle'");
    EXPECT_EQ(run.exitCode, c.exitCode);
    if (c.output != nullptr) {
      EXPECT_EQ(run.output, c.output);
    }
    EXPECT_FALSE(Has("KVIX.LCK"));
  }
}

TEST_F(KvixProgramTest, FrontEndConnectTakesOverTheLine) {
  Hook("exit 21");
  // The caller on standard input (here /dev/null) is gone before login.
  const ProgramRun run = Kvix("-a -p1", "KVIX_LINE=stdio");
  EXPECT_EQ(run.exitCode, kLoginFailed) << run.output;
  EXPECT_FALSE(Has("KVIX.LCK"));
}

}  // namespace
}  // namespace kvix::startup
