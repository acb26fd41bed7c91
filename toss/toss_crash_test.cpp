// Kills the real toss program at many points of a run and proves that no
// received message is lost: after each kill the sysop's steps (removing the
// stale "KVIX.LCK", the board's repair when "dirty.lck" is there) leave a
// store that `kvixsetup check` passes, and the next run to completion holds
// every message of the packets at least once, with its reply link, in a
// consistent store.
//
// A kill point is "just before the N-th system call that can change a file"
// (write, open, unlink, rename, truncate): strace delivers SIGKILL on the
// entry of the k-th call of that name, so a point names the same place in
// every run of the same binary. The points are drawn with a fixed, logged seed from all calls of
// one complete run, plus the calls just before and after each file removal,
// rename and truncating open, where a run hands work from one file to another.
// Without strace (or where it may not trace) the run is killed after a drawn
// delay instead.
//
// The repair is common::fixGit run in the store directory, as the board's
// start-up runs it when it finds "dirty.lck"; one test has the real board
// do it, started without a terminal as a script or service manager would,
// and then asks that the next run stores no message a second time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file/byte_order.h"
#include "common/conference_record.h"
#include "common/fido_setup.h"
#include "common/file_access.h"
#include "common/git.h"
#include "common/name_table.h"
#include "common/store_repair.h"
#include "common/system_file.h"
#include "common/system_record.h"
#include "common/text_header.h"
#include "common/text_list.h"
#include "toss/test_store.h"

namespace toss {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kPointSeed = 20240917;
constexpr int kPackets = 20;
constexpr int kMessagesPerPacket = 50;
constexpr std::uint16_t kEchoConference = 514;
constexpr char kEchoTag[] = "SWE.CRASH";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr std::size_t kRandomPoints = kSanitized ? 12 : 24;
constexpr bool kLaterHandOvers = !kSanitized;

// The calls that can change a file; "?" lets strace skip names this
// architecture does not have.
constexpr char kChangingCalls[] =
    "write,pwrite64,writev,openat,?open,?creat,?unlink,unlinkat,?rename,renameat,?renameat2,"
    "ftruncate,?truncate";

std::string Bytes(std::uint16_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::span<const std::byte> AsBytes(const std::string& s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status < 0 ? -1 : (status >> 8) & 0xFF;
}

std::string Program(const char* name) { return std::string(BBS_BINARY_DIR) + "/bin/" + name; }

// Message m of packet p: serial p * 100 + m. Every seventh answers a message
// of an earlier packet, every fifth one of its own packet; the subject names
// the serial and the serial answered, so the store can be checked from the
// headers alone.
int Serial(int packet, int message) { return packet * 100 + message; }

int RepliesTo(int packet, int message) {
  if (packet > 0 && message % 7 == 3) return Serial(packet - 1, (message * 3) % kMessagesPerPacket);
  if (message > 0 && message % 5 == 0) return Serial(packet, message - 1);
  return -1;
}

std::string SubjectOf(int serial, int reply) {
  return "msg " + std::to_string(serial) + (reply >= 0 ? " re " + std::to_string(reply) : "");
}

std::string MsgidOf(int serial) {
  char text[32];
  std::snprintf(text, sizeof text, "2:201/200 %08x", static_cast<unsigned>(serial));
  return text;
}

std::string PacketHeader() {
  std::string h(58, '\0');
  const auto put = [&](std::size_t at, std::uint16_t v) { h.replace(at, 2, Bytes(v)); };
  put(0, 200);  // from 2:201/200
  put(2, 100);  // to 2:201/100
  put(18, 2);
  put(20, 201);
  put(22, 201);
  h[24] = 0x7A;
  put(40, 0x0100);
  put(44, 0x0001);
  put(46, 2);
  put(48, 2);
  return h;
}

std::string PackedMessage(int packet, int message) {
  const int serial = Serial(packet, message);
  const int reply = RepliesTo(packet, message);
  std::string m = Bytes(2) + Bytes(200) + Bytes(100) + Bytes(201) + Bytes(201) + Bytes(0) + Bytes(0);
  m += "01 Jan 24  12:00:00";
  m.push_back('\0');
  m += std::string("All") + '\0' + "Sven Svensson" + '\0' + SubjectOf(serial, reply) + '\0';
  m += std::string("AREA:") + kEchoTag + "\r\x01MSGID: " + MsgidOf(serial) + "\r";
  if (reply >= 0) m += "\x01REPLY: " + MsgidOf(reply) + "\r";
  // Bodies of a few hundred bytes, so the text file grows past stdio buffers.
  for (int line = 0; line < 3 + serial % 9; ++line)
    m += "Rad " + std::to_string(line) + " av meddelande " + std::to_string(serial) +
         ", med lite text som fyller ut raden.\r";
  m += "--- test\r * Origin: Peer (2:201/200)\rSEEN-BY: 201/100 200\r\x01PATH: 201/200\r";
  m.push_back('\0');
  return m;
}

std::string PacketName(int packet) {
  char name[16];
  std::snprintf(name, sizeof name, "%08X.PKT", 0x100 + packet);
  return name;
}

// The store as kvixsetup makes it, with the own address 2:201/100, the links
// 2:201/200 and 2:201/300, and conference 514 turned into the echo SWE.CRASH
// that 2:201/200 feeds and 2:201/300 gets copies of.
void MakeStore(const fs::path& dir) {
  const std::string setup = Program("kvixsetup");
  ASSERT_EQ(Shell(setup + " init " + Quote(dir) + " --git-capacity 4000 >/dev/null"), 0);
  for (const char* kv : {"aka.count 1", "aka.1.address 2:201/100", "dir.log ''"})
    ASSERT_EQ(Shell(setup + " set " + Quote(dir) + " " + kv + " >/dev/null"), 0) << kv;

  std::string conf = ReadFile(dir / "dat/confhead.dat");
  const std::size_t at = kEchoConference * common::kConferenceRecordSize;
  ASSERT_GE(conf.size(), at + common::kConferenceRecordSize);
  std::array<std::byte, common::kConferenceRecordSize> rec{};
  std::copy_n(AsBytes(conf).begin() + static_cast<std::ptrdiff_t>(at), rec.size(), rec.begin());
  common::ConferenceRecord c = common::DecodeConference(rec);
  c.ConfType = common::kConfEcho;
  c.EchoTag = kEchoTag;
  c.ExportList[0] = 0;
  c.ExportList[1] = 1;
  c.ExportCount = 2;
  const auto encoded = common::EncodeConference(c);
  conf.replace(at, encoded.size(), reinterpret_cast<const char*>(encoded.data()), encoded.size());
  WriteFile(dir / "dat/confhead.dat", conf);

  common::FidoSetup fido;
  for (const std::uint16_t node : {std::uint16_t{200}, std::uint16_t{300}}) {
    common::FidoLink link;
    link.address = {2, 201, node, 0};
    fido.links.push_back(link);
  }
  ASSERT_TRUE(common::WriteFidoSetup(dir / "dat/fido.dat", fido));

  for (int p = 0; p < kPackets; ++p) {
    std::string packet = PacketHeader();
    for (int m = 0; m < kMessagesPerPacket; ++m) packet += PackedMessage(p, m);
    packet += std::string(2, '\0');
    WriteFile(dir / "inbound" / PacketName(p), packet);
  }
}

// Oldest first is the order of tossing: the packets get rising times (a
// copy of the store does not keep them).
void OrderPackets(const fs::path& dir) {
  const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (int p = 0; p < kPackets; ++p)
    fs::last_write_time(dir / "inbound" / PacketName(p), base + std::chrono::seconds(p));
}

// A changing call: its name and which call of that name it is (from 1).
struct Call {
  std::string name;
  long occurrence = 0;
};

// `toss TOSS` in the store; with a kill call: SIGKILL on its entry (strace
// counts each name on its own); killAfter > 0: SIGKILL after that many
// milliseconds. tracePath, when given, gets the changing calls.
int RunToss(const fs::path& dir, const Call& kill, long killAfter = 0, const fs::path& tracePath = {},
            const std::string& command = "TOSS") {
  std::string prefix;
  if (kill.occurrence > 0) {
    prefix = "strace -qq -o /dev/null -e trace=" + kill.name + " -e inject=" + kill.name +
             ":signal=KILL:when=" + std::to_string(kill.occurrence) + " ";
  } else if (!tracePath.empty()) {
    prefix = "strace -qq -o " + Quote(tracePath) + " -e trace=" + kChangingCalls + " ";
  } else if (killAfter > 0) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", static_cast<double>(killAfter) / 1000.0);
    prefix = std::string("timeout -s KILL ") + seconds + " ";
  }
  // The leak checker cannot run under a tracer; the untraced runs keep it.
  const std::string noLeakCheck =
      prefix.rfind("strace", 0) == 0 ? "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " : "";
  return Shell("cd " + Quote(dir) + " && KVIX=" + Quote(dir) + " " + noLeakCheck + prefix +
               Quote(Program("toss")) + " " + command + " >>toss.out 2>&1");
}

bool StraceWorks() {
  return Shell("strace -qq -o /dev/null -e inject=?unlink,unlinkat:signal=KILL:when=99 true "
               ">/dev/null 2>&1") == 0;
}

std::string CheckStore(const fs::path& dir) {
  const fs::path out = dir / "check.out";
  const int code = Shell(Program("kvixsetup") + " check " + Quote(dir) + " >" + Quote(out) + " 2>&1");
  return code == 0 ? std::string() : "exit " + std::to_string(code) + ": " + ReadFile(out);
}

// What the sysop and the board's next start do after an interrupted run.
void RecoverAfterKill(const fs::path& dir) {
  fs::remove(dir / "KVIX.LCK");
  if (!fs::exists(dir / "dirty.lck")) return;
  toss::testing::RepairStoreIn(dir);
  fs::remove(dir / "dirty.lck");
}

struct StoredText {
  std::uint16_t index;
  std::string subject;
  std::uint16_t parent;
};

// The live texts listed in the echo conference.
std::vector<StoredText> EchoTexts(const fs::path& dir) {
  const std::string headers = ReadFile(dir / "dat/msghdr.dat");
  const std::string conf = ReadFile(dir / "dat/confhead.dat");
  const std::string lists = ReadFile(dir / "dat/confmsg.dat");
  std::array<std::byte, common::kConferenceRecordSize> rec{};
  std::copy_n(AsBytes(conf).begin() + kEchoConference * common::kConferenceRecordSize, rec.size(),
              rec.begin());
  const common::ConferenceRecord c = common::DecodeConference(rec);
  std::vector<StoredText> out;
  if (c.TextListPos > lists.size()) return out;
  for (std::uint16_t index :
       common::DecodeTextList(AsBytes(lists).subspan(c.TextListPos), c.ConfTexts)) {
    if ((index + 1u) * common::kTextHeaderSize > headers.size()) continue;
    common::TextHeaderBytes raw{};
    std::copy_n(AsBytes(headers).begin() + static_cast<std::ptrdiff_t>(index * common::kTextHeaderSize),
                raw.size(), raw.begin());
    const common::TextHeader h = common::DecodeTextHeader(raw);
    if (!common::IsDeleted(h)) out.push_back({index, h.Subject, h.Parent});
  }
  return out;
}

// Every message once or more, each reply linked to a copy of what it answers.
std::string MissingMessages(const fs::path& dir) {
  const std::vector<StoredText> texts = EchoTexts(dir);
  std::map<std::uint16_t, std::string> subjectAt;
  std::set<std::string> subjects;
  for (const StoredText& t : texts) {
    subjectAt[t.index] = t.subject;
    subjects.insert(t.subject);
  }
  std::ostringstream problems;
  for (int p = 0; p < kPackets; ++p)
    for (int m = 0; m < kMessagesPerPacket; ++m)
      if (!subjects.count(SubjectOf(Serial(p, m), RepliesTo(p, m))))
        problems << " lost " << Serial(p, m) << ';';
  for (const StoredText& t : texts) {
    const std::size_t re = t.subject.find(" re ");
    if (re == std::string::npos) continue;
    const int target = std::atoi(t.subject.c_str() + re + 4);
    const std::string wanted = SubjectOf(target, RepliesTo(target / 100, target % 100));
    const std::string parent = t.parent == common::kNoParent ? "" : subjectAt[t.parent];
    if (parent != wanted) problems << " '" << t.subject << "' linked to '" << parent << "';";
  }
  return problems.str();
}

// Every message forwarded to 2:201/300 at least once: its MSGID line is in an
// outbound packet.
std::string Unforwarded(const fs::path& dir) {
  std::string all;
  for (const auto& e : fs::directory_iterator(dir / "outbound")) all += ReadFile(e.path());
  std::ostringstream problems;
  for (int p = 0; p < kPackets; ++p)
    for (int m = 0; m < kMessagesPerPacket; ++m)
      if (all.find("\x01MSGID: " + MsgidOf(Serial(p, m)) + "\r") == std::string::npos)
        problems << " " << Serial(p, m) << ';';
  return problems.str();
}

// Turns every stored text into one written here, so a scan exports it.
void MakeTextsLocal(const fs::path& dir) {
  std::string headers = ReadFile(dir / "dat/msghdr.dat");
  for (std::size_t at = 0; at + common::kTextHeaderSize <= headers.size(); at += common::kTextHeaderSize) {
    common::TextHeaderBytes raw{};
    std::copy_n(AsBytes(headers).begin() + static_cast<std::ptrdiff_t>(at), raw.size(), raw.begin());
    common::TextHeader h = common::DecodeTextHeader(raw);
    h.TextFlags = static_cast<std::uint8_t>(h.TextFlags & ~common::kTextImported);
    const auto encoded = common::EncodeTextHeader(h);
    headers.replace(at, encoded.size(), reinterpret_cast<const char*>(encoded.data()), encoded.size());
  }
  WriteFile(dir / "dat/msghdr.dat", headers);
}

std::string AllOutbound(const fs::path& dir) {
  std::string all;
  for (const auto& e : fs::directory_iterator(dir / "outbound")) all += ReadFile(e.path());
  return all;
}

// Every live text of the echo conference in an outbound packet at least
// once, by the MSGID the scan gives it.
std::string Unexported(const fs::path& dir) {
  const std::string all = AllOutbound(dir);
  const std::string headers = ReadFile(dir / "dat/msghdr.dat");
  std::ostringstream problems;
  for (const StoredText& t : EchoTexts(dir)) {
    common::TextHeaderBytes raw{};
    std::copy_n(AsBytes(headers).begin() + static_cast<std::ptrdiff_t>(t.index * common::kTextHeaderSize),
                raw.size(), raw.begin());
    char msgid[48];
    std::snprintf(msgid, sizeof msgid, "\x01MSGID: 2:201/100 %08x\r",
                  static_cast<unsigned>(common::DecodeTextHeader(raw).Gn));
    if (all.find(msgid) == std::string::npos) problems << " '" << t.subject << "';";
  }
  return problems.str();
}

bool PacketsLeft(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir / "inbound"))
    if (e.path().extension() == ".PKT") return true;
  return false;
}

// Every changing call of a whole run in order, and the positions (from 0)
// at which the run hands over from one file to another (removals, renames,
// truncating opens), grouped by call and file with numbers in names blotted
// out, so the removals of all inbound packets are one kind of hand-over.
struct Trace {
  std::vector<Call> calls;
  std::map<std::string, std::vector<std::size_t>> handOvers;
};

std::string HandOverKind(const std::string& name, const std::string& line) {
  const std::size_t open = line.find('"');
  const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
  std::string file = close == std::string::npos ? "" : line.substr(open + 1, close - open - 1);
  for (char& c : file)
    if (std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(static_cast<unsigned char>(c))) c = '#';
  return name + " " + file;
}

Trace ReadTrace(const fs::path& path) {
  Trace t;
  std::map<std::string, long> seen;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::size_t paren = line.find('(');
    if (line.empty() || line[0] == '+' || line[0] == '-' || paren == std::string::npos) continue;
    const std::string name = line.substr(0, paren);
    const bool handOver = name.rfind("unlink", 0) == 0 || name.rfind("rename", 0) == 0 ||
                          name == "ftruncate" ||
                          (name.rfind("open", 0) == 0 && line.find("O_TRUNC") != std::string::npos);
    if (handOver) t.handOvers[HandOverKind(name, line)].push_back(t.calls.size());
    t.calls.push_back({name, ++seen[name]});
  }
  return t;
}

// The board's start-up after a kill, as a batch loop or service manager
// runs it: no terminal (standard input at its end, output into a pipe). Its
// exit code; the output goes to kvix.out.
int RunBoardWithoutTerminal(const fs::path& dir) {
  const int shell = Shell("cd " + Quote(dir) + " && { KVIX=" + Quote(dir) + " " + Quote(Program("kvix")) +
                          " </dev/null 2>&1; echo $? >kvix.code; } | cat >kvix.out");
  if (shell != 0) return -1;
  return std::atoi(ReadFile(dir / "kvix.code").c_str());
}

// Live texts of the whole store (below TextCount) by subject.
std::map<std::string, int> CopiesBySubject(const fs::path& dir) {
  const std::string system = ReadFile(dir / "dat/system.dat");
  std::map<std::string, int> copies;
  if (system.size() < common::kSystemRecordSize) return copies;
  std::array<std::byte, common::kSystemRecordSize> sys{};
  std::copy_n(AsBytes(system).begin(), sys.size(), sys.begin());
  const std::size_t count = common::DecodeSystem(sys).TextCount;
  const std::string headers = ReadFile(dir / "dat/msghdr.dat");
  for (std::size_t i = 0; i < count && (i + 1) * common::kTextHeaderSize <= headers.size(); ++i) {
    common::TextHeaderBytes raw{};
    std::copy_n(AsBytes(headers).begin() + static_cast<std::ptrdiff_t>(i * common::kTextHeaderSize),
                raw.size(), raw.begin());
    const common::TextHeader h = common::DecodeTextHeader(raw);
    if (!common::IsDeleted(h)) ++copies[h.Subject];
  }
  return copies;
}

// Every message of the packets exactly once in the store: "" or what is off.
std::string NotExactlyOnce(const fs::path& dir, int& extraCopies) {
  const std::map<std::string, int> copies = CopiesBySubject(dir);
  std::ostringstream problems;
  extraCopies = 0;
  for (int p = 0; p < kPackets; ++p)
    for (int m = 0; m < kMessagesPerPacket; ++m) {
      const auto found = copies.find(SubjectOf(Serial(p, m), RepliesTo(p, m)));
      const int n = found == copies.end() ? 0 : found->second;
      if (n == 1) continue;
      problems << " " << Serial(p, m) << " x" << n << ';';
      if (n > 1) extraCopies += n - 1;
    }
  return problems.str();
}

class TossCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One directory per test: ctest runs the tests side by side. Kept short
    // (the start of the test's name tells them apart), as the board takes a
    // system directory of at most 80 characters.
    root_ = fs::temp_directory_path() /
            (std::string("toss_crash_") +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()).substr(0, 24));
    fs::remove_all(root_);
    fs::create_directories(root_);
    MakeStore(root_ / "base");
  }
  void TearDown() override {
    if (!HasFailure() && !std::getenv("TOSS_CRASH_KEEP")) fs::remove_all(root_);
  }

  fs::path Fresh(const std::string& name) {
    const fs::path dir = root_ / name;
    fs::remove_all(dir);
    fs::copy(root_ / "base", dir, fs::copy_options::recursive);
    OrderPackets(dir);
    return dir;
  }

  // Kills one run at the point, recovers, checks, runs to the end, checks.
  void KillAndRecover(const std::string& name, const Call& kill, long killAfter) {
    const fs::path dir = Fresh(name);
    const int killed = RunToss(dir, kill, killAfter);
    RecoverAfterKill(dir);
    if (HasFatalFailure()) return;
    EXPECT_EQ(CheckStore(dir), "") << "after the kill (exit " << killed << ")";
    const int code = RunToss(dir, {});
    EXPECT_EQ(code, 0) << ReadFile(dir / "toss.out");
    EXPECT_FALSE(fs::exists(dir / "dirty.lck"));
    EXPECT_FALSE(fs::exists(dir / "KVIX.LCK"));
    EXPECT_FALSE(PacketsLeft(dir));
    EXPECT_EQ(CheckStore(dir), "") << "after the next run";
    EXPECT_EQ(MissingMessages(dir), "");
    EXPECT_EQ(Unforwarded(dir), "");
    if (!HasFailure()) fs::remove_all(dir);
  }

  fs::path root_;
};

// The scan's side of it: a kill anywhere in a scan, and the next scan to the
// end has sent every local text; a scan after that sends nothing more.
TEST_F(TossCrashTest, EveryKillPointOfAScanLeavesEachTextSentOrUnmarked) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  const fs::path stored = Fresh("stored");
  ASSERT_EQ(RunToss(stored, {}), 0);
  MakeTextsLocal(stored);
  for (const auto& e : fs::directory_iterator(stored / "outbound")) fs::remove_all(e.path());
  const auto copy = [&](const std::string& name) {
    const fs::path dir = root_ / name;
    fs::remove_all(dir);
    fs::copy(stored, dir, fs::copy_options::recursive);
    return dir;
  };

  const fs::path whole = copy("scan-whole");
  ASSERT_EQ(RunToss(whole, {}, 0, whole / "trace", "SCAN"), 0);
  ASSERT_EQ(Unexported(whole), "");
  const Trace trace = ReadTrace(whole / "trace");
  ASSERT_GT(trace.calls.size(), 0u);

  std::mt19937 random(kPointSeed);
  std::set<std::size_t> points{0, trace.calls.size() - 1};
  std::uniform_int_distribution<std::size_t> anyCall(0, trace.calls.size() - 1);
  while (points.size() < std::min(kRandomPoints, trace.calls.size())) points.insert(anyCall(random));
  for (std::size_t point : points) {
    const Call& call = trace.calls[point];
    SCOPED_TRACE("scan killed at changing call " + std::to_string(point + 1) + " of " +
                 std::to_string(trace.calls.size()) + " (" + call.name + " #" +
                 std::to_string(call.occurrence) + ")");
    const fs::path dir = copy("scan" + std::to_string(point + 1));
    RunToss(dir, call, 0, {}, "SCAN");
    RecoverAfterKill(dir);
    if (HasFatalFailure()) return;
    EXPECT_EQ(CheckStore(dir), "");
    ASSERT_EQ(RunToss(dir, {}, 0, {}, "SCAN"), 0) << ReadFile(dir / "toss.out");
    EXPECT_EQ(Unexported(dir), "");
    EXPECT_EQ(CheckStore(dir), "");
    const std::string before = AllOutbound(dir);
    ASSERT_EQ(RunToss(dir, {}, 0, {}, "SCAN"), 0);
    EXPECT_EQ(AllOutbound(dir).size(), before.size()) << "a second scan sent texts again";
    if (!HasFailure()) fs::remove_all(dir);
  }
}

TEST_F(TossCrashTest, EveryKillPointLeavesEachMessageInTheStoreOrTheInbound) {
  std::mt19937 random(kPointSeed);
  std::printf("kill points drawn with seed %u\n", kPointSeed);

  // The uninterrupted run is the reference: everything once, nothing left.
  const fs::path whole = Fresh("whole");
  const bool traced = StraceWorks();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunToss(whole, {}, 0, traced ? whole / "trace" : fs::path()), 0);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started).count();
  ASSERT_EQ(CheckStore(whole), "");
  ASSERT_EQ(MissingMessages(whole), "");
  ASSERT_EQ(Unforwarded(whole), "");
  ASSERT_EQ(EchoTexts(whole).size(), static_cast<std::size_t>(kPackets * kMessagesPerPacket));

  if (!traced) {
    std::printf("strace cannot trace here: killing after drawn delays of up to %ld ms\n",
                static_cast<long>(took));
    std::uniform_int_distribution<long> delay(1, std::max<long>(2, took));
    for (std::size_t i = 0; i < kRandomPoints; ++i) {
      const long ms = delay(random);
      SCOPED_TRACE("killed after " + std::to_string(ms) + " ms");
      KillAndRecover("delay" + std::to_string(i), {}, ms);
    }
    return;
  }

  const Trace trace = ReadTrace(whole / "trace");
  const std::size_t calls = trace.calls.size();
  ASSERT_GT(calls, 0u);
  std::set<std::size_t> points;
  std::uniform_int_distribution<std::size_t> anyCall(0, calls - 1);
  while (points.size() < std::min(kRandomPoints, calls)) points.insert(anyCall(random));
  // Every kind of hand-over at its first and at one drawn later occurrence,
  // just before it and just after it (before the next changing call).
  for (const auto& [kind, at] : trace.handOvers) {
    std::vector<std::size_t> chosen{at.front()};
    if (at.size() > 1 && kLaterHandOvers)
      chosen.push_back(at[std::uniform_int_distribution<std::size_t>(1, at.size() - 1)(random)]);
    for (std::size_t h : chosen)
      for (std::size_t p : {h, h + 1})
        if (p < calls) points.insert(p);
  }
  // TOSS_CRASH_POINTS="from-to" replaces the drawn points, to replay a failure.
  if (const char* only = std::getenv("TOSS_CRASH_POINTS")) {
    points.clear();
    std::size_t from = 0, to = 0;
    if (std::sscanf(only, "%zu-%zu", &from, &to) != 2) to = from = std::strtoul(only, nullptr, 10);
    for (std::size_t p = std::max<std::size_t>(from, 1); p <= to && p <= calls; ++p) points.insert(p - 1);
  }
  std::printf("%zu changing calls in a whole run, %zu kinds of hand-over; %zu kill points\n", calls,
              trace.handOvers.size(), points.size());

  for (std::size_t point : points) {
    const Call& call = trace.calls[point];
    SCOPED_TRACE("killed at changing call " + std::to_string(point + 1) + " of " +
                 std::to_string(calls) + " (" + call.name + " #" + std::to_string(call.occurrence) + ")");
    KillAndRecover("point" + std::to_string(point + 1), call, 0);
  }
}

// A kill anywhere in a run over several packets, the board's own repair at
// a start without a terminal, and the next run: each message is in the
// store exactly once. The texts the killed run stored are known again by
// their MSGIDs (the repair rebuilt the index from them), and the ring holds
// the keys of every packet finished before the kill.
TEST_F(TossCrashTest, AfterTheBoardsRepairTheNextRunStoresNothingTwice) {
  if (!StraceWorks()) GTEST_SKIP() << "strace cannot trace here";
  const fs::path whole = Fresh("whole");
  ASSERT_EQ(RunToss(whole, {}, 0, whole / "trace"), 0);
  const Trace trace = ReadTrace(whole / "trace");
  const std::size_t calls = trace.calls.size();
  ASSERT_GT(calls, 0u);
  // Spread evenly over the run, so they fall into many packets.
  const std::size_t spread = kSanitized ? 6 : 12;
  std::set<std::size_t> points;
  for (std::size_t k = 0; k < spread; ++k) points.insert(calls * (2 * k + 1) / (2 * spread));
  std::printf("%zu kill points over %zu changing calls\n", points.size(), calls);

  int extraTotal = 0;
  for (std::size_t point : points) {
    const Call& call = trace.calls[point];
    SCOPED_TRACE("killed at changing call " + std::to_string(point + 1) + " of " +
                 std::to_string(calls) + " (" + call.name + " #" + std::to_string(call.occurrence) + ")");
    const fs::path dir = Fresh("once" + std::to_string(point + 1));
    RunToss(dir, call);
    fs::remove(dir / "KVIX.LCK");
    if (fs::exists(dir / "dirty.lck")) {
      EXPECT_EQ(RunBoardWithoutTerminal(dir), 3) << ReadFile(dir / "kvix.out");
      EXPECT_FALSE(fs::exists(dir / "dirty.lck"));
      EXPECT_TRUE(fs::exists(dir / "SYSFIX.LCK"));
      fs::remove(dir / "KVIX.LCK");  // the board removes its own; a stale one is not the point here
    }
    EXPECT_EQ(CheckStore(dir), "") << "after the repair";
    ASSERT_EQ(RunToss(dir, {}), 0) << ReadFile(dir / "toss.out");
    int extra = 0;
    EXPECT_EQ(NotExactlyOnce(dir, extra), "");
    extraTotal += extra;
    EXPECT_EQ(Unforwarded(dir), "");  // a message known again was sent on before the kill
    EXPECT_EQ(CheckStore(dir), "") << "after the next run";
    EXPECT_FALSE(PacketsLeft(dir));
    if (!HasFailure()) fs::remove_all(dir);
  }
  std::printf("%d copies stored twice at %zu kill points\n", extraTotal, points.size());
}

}  // namespace
}  // namespace toss
