// The run's frame through the real toss program: the program lock taken
// against a maintenance run that starts at the same moment, and the console
// text a pipe gets (a script, a service manager), first refusals and a
// short run alike.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/console/cp437_literal.h"
#include "platform/file/byte_order.h"
#include "toss/test_store.h"

namespace toss {
namespace {

using testing::Link;
using testing::TestStore;
namespace fs = std::filesystem;
using namespace platform::cp437_literals;

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }
std::string Toss() { return Quote(std::string(BBS_BINARY_DIR) + "/bin/toss"); }

int ExitCode(int status) { return status < 0 ? -1 : (status >> 8) & 0xFF; }

std::string ReadText(const fs::path& p) {
  const auto b = testing::ReadAll(p);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// toss in dir with its standard output a pipe read here, in the C locale
// (which names no character set); stderr stays apart.
std::string RunThroughPipe(const fs::path& dir, const std::string& args, int& code) {
  const std::string cmd = "cd " + Quote(dir) +
                          " && env LC_ALL= LC_CTYPE= LANG=C KVIX=" + Quote(dir) + " " + Toss() +
                          " " + args + " 2>/dev/null";
  std::FILE* pipe = ::popen(cmd.c_str(), "r");
  if (pipe == nullptr) {
    code = -1;
    return {};
  }
  std::string out;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  code = ExitCode(::pclose(pipe));
  return out;
}

// Well-formed UTF-8: every sequence complete, shortest form, no surrogates.
bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t length = c < 0x80           ? 1
                         : (c >> 5) == 0x6  ? 2
                         : (c >> 4) == 0xE  ? 3
                         : (c >> 3) == 0x1E ? 4
                                            : 0;
    if (length == 0 || i + length > s.size()) return false;
    std::uint32_t code = length == 1 ? c : c & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t >> 6) != 0x2) return false;
      code = code << 6 | (t & 0x3Fu);
    }
    constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += length;
  }
  return true;
}

// What every console text in a pipe must be: plain UTF-8 lines.
void ExpectPlain(const std::string& out) {
  EXPECT_EQ(out.find('\r'), std::string::npos) << out;
  EXPECT_EQ(out.find('\b'), std::string::npos) << out;
  EXPECT_TRUE(IsUtf8(out)) << out;
}

bool StraceWorks() {
  return std::system(
             "strace -qq -o /dev/null -e inject=?linkat:delay_exit=1:when=99 true >/dev/null "
             "2>&1") == 0;
}

// A maintenance run takes maint.lck and then looks for KVIX.LCK; a toss run
// that had looked for maint.lck before it and takes KVIX.LCK after that
// look must see maint.lck now and give the store back. strace holds toss
// for a second just after its lock file appears (at the return of the
// link that makes it, or of the flock on it where the file is made by
// name), and maint.lck appears in that second.
TEST(TossRunTest, AMaintenanceRunStartingWhileTheLockIsTakenIsNotWorkedUnder) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot delay calls here";
  TestStore store("run_maint_race");
  const fs::path lock = store.dir / "KVIX.LCK";
  int status = -1;
  std::thread run([&] {
    const std::string cmd =
        "cd " + Quote(store.dir) + " && KVIX=" + Quote(store.dir) +
        " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" strace -qq -o /dev/null"
        " -e trace=linkat,flock -e inject=linkat,flock:delay_exit=1000000:when=1 " +
        Toss() + " scan >toss.out 2>&1";
    status = std::system(cmd.c_str());
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(lock) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const bool lockSeen = fs::exists(lock);
  testing::WriteText(store.dir / "maint.lck", "");
  run.join();
  ASSERT_TRUE(lockSeen) << store.Output();
  EXPECT_EQ(ExitCode(status), 1) << store.Output();
  EXPECT_NE(
      store.Output().find("\n%%% System files may be corrupt, MAINT was not exited correctly.\n"),
      std::string::npos)
      << store.Output();
  EXPECT_FALSE(fs::exists(lock)) << "the lock is given back";
  EXPECT_TRUE(fs::exists(store.dir / "maint.lck")) << "the maintenance run's lock is not ours";
  EXPECT_FALSE(fs::exists(store.dir / "TOSS.LOG")) << "nothing of the store was read";
}

// The first fatal message of each refusal, read from a pipe in the C
// locale: plain UTF-8 lines after the banner, exit code 1.
TEST(TossConsoleTest, AFirstRefusalReadFromAPipeIsPlainUtf8Text) {
  struct Case {
    const char* what;
    const char* args;
    const char* present;        // a lock file made before the run
    std::uint16_t dataVersion;  // 0: no store at all
    std::string message;
  };
  const Case cases[] = {
      {"no command", "", nullptr, 7,
       "\nUsage   : TOSS command\n\nCommands: TOSS\n          SCAN\n"},
      {"no store", "toss", nullptr, 0, "\n\n%%% Can not find SYSTEM.DAT.\n"},
      {"maintenance", "toss", "maint.lck", 7,
       "\n\n%%% System files may be corrupt, MAINT was not exited correctly.\n"},
      {"board running", "toss", "KVIX.LCK", 7, "\n\n%%% Can not run toss when KVIX is running.\n"},
      {"old store", "toss", nullptr, 6, "\n■ Toss started "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestStore store(std::string("run_refusal_") + std::to_string(&c - cases));
    if (c.dataVersion == 0) fs::remove(store.dir / "dat/system.dat");
    if (c.dataVersion == 6) {
      auto system = testing::ReadAll(store.dir / "dat/system.dat");
      platform::PutU16(system, 0, 6);
      testing::WriteAll(store.dir / "dat/system.dat", system);
    }
    if (c.present != nullptr) testing::WriteText(store.dir / c.present, "");
    int code = 0;
    const std::string out = RunThroughPipe(store.dir, c.args, code);
    EXPECT_EQ(code, 1);
    ExpectPlain(out);
    EXPECT_EQ(out.rfind("KVIX Toss version 0.90 (Jun 08 1996)\n", 0), 0u) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    if (c.dataVersion != 6) continue;
    EXPECT_NE(out.find("\n%%% Unsupported version of datafiles.\n"), std::string::npos) << out;
    // The log keeps its own bytes: CP437 and CR LF.
    const std::string log = ReadText(store.dir / "TOSS.LOG");
    EXPECT_EQ(log.rfind("\r\n■ Toss started "_cp437, 0), 0u) << log;
    EXPECT_NE(log.find("\r\n%%% Unsupported version of datafiles.\r\n"), std::string::npos) << log;
  }
}

// A short toss of three echomail messages, read from a pipe: the progress
// line drawn again for each message comes out once, as it last stood.
TEST(TossConsoleTest, ATossReadFromAPipeIsPlainUtf8TextAndTheLogKeepsItsBytes) {
  const auto u16 = [](unsigned v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  };
  // A type 2+ packet from 2:201/200 to 2:201/100.
  std::string packet(58, '\0');
  const auto put = [&](std::size_t at, unsigned v) { packet.replace(at, 2, u16(v)); };
  put(0, 200);
  put(2, 100);
  put(18, 2);
  put(20, 201);
  put(22, 201);
  put(40, 0x0100);
  put(44, 0x0001);
  put(46, 2);
  put(48, 2);
  packet[24] = 0x7A;
  for (int k = 1; k <= 3; ++k) {
    packet += u16(2) + u16(200) + u16(100) + u16(201) + u16(201) + u16(0) + u16(0) +
              "01 Jan 24  12:00:00";
    packet += std::string(1, '\0') + "All" + '\0' + "Sven Svensson" + '\0' + "Hälsning "_cp437 +
              std::to_string(k) + '\0' + "AREA:SWE.TEST\r\x01MSGID: 2:201/200 0000000" +
              std::to_string(k) +
              "\rHej.\r--- x\r * Origin: Peer (2:201/200)\rSEEN-BY: 201/200\r\x01PATH: 201/200\r" +
              '\0';
  }
  packet += std::string(2, '\0');
  TestStore store("run_pipe", {Link(2, 201, 200)});
  testing::WriteText(store.dir / "in/0000001A.PKT", packet);
  int code = -1;
  const std::string out = RunThroughPipe(store.dir, "toss", code);
  EXPECT_EQ(code, 0) << out;
  ExpectPlain(out);
  EXPECT_NE(out.find("\n■ Tossing...\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n Message 3 to area SWE.TEST\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(" Message 1 to area"), std::string::npos) << "drawn over on a screen: " << out;
  EXPECT_NE(out.find("\nImported: 3  Exported: 0  Netmail: 0  Dups: 0  Bad: 0\n"),
            std::string::npos)
      << out;
  const std::string log = ReadText(store.dir / "TOSS.LOG");
  EXPECT_NE(log.find("\r\n■ Tossing...\r\n"_cp437), std::string::npos) << log;
  EXPECT_NE(log.find("\r\nImported: 3  Exported: 0  Netmail: 0  Dups: 0  Bad: 0\r\n"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace toss
