// A store filled to capacity by an echo takes mail again after the
// maintenance run: the real tosser stores 10 000 new messages from one
// packet of the link into the room the run made, and the store stays
// consistent.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "common/conference_record.h"
#include "common/system_record.h"
#include "platform/file/byte_order.h"
#include "platform/process/run_program.h"
#include "toss/packet_header.h"
#include "toss/packet_writer.h"
#include "tools/maint_test_store.h"
#include "tools/setup_test_support.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

constexpr std::uint16_t kCapacity = 10512;  // the tosser keeps its last 100 places free
constexpr std::uint16_t kYoung = 400;  // texts the echo keeps; the rest are past its 30 days
// Together with the 400 surviving texts these make 10400, which fits below the 10412 places the
// tosser may fill (10512 less its 100 kept free).
constexpr int kNewMessages = 10000;

std::uint32_t Now() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

// Copies the characters without a terminator or a bounds check. The block must be zeroed
// beforehand, so that NULs follow the text, and `at` plus the length must stay within it.
void PutText(std::array<std::byte, toss::kNameBlockSize>& block, std::size_t at, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) block[at + i] = std::byte(static_cast<unsigned char>(text[i]));
}

// `count` echomail messages from 2:201/200 to us, 2:201/100, each its own
// (different subjects, so none is a duplicate of another).
std::string PacketOf(int count) {
  const common::FidoAddress from{2, 201, 200, 0};
  common::FidoLink to;
  to.address = {2, 201, 100, 0};
  to.Password = "PKTPW";
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  const auto header = toss::EncodePacketHeader(from, to, utc);
  std::string packet(reinterpret_cast<const char*>(header.data()), header.size());
  for (int k = 0; k < count; ++k) {
    std::array<std::byte, toss::kNameBlockSize> names{};
    // Each text has to end before the next offset: the 19 characters of the date take bytes 0 to
    // 18, and the next field starts at 21.
    PutText(names, 0, "01 Jan 24  12:00:00");
    PutText(names, 21, "All");
    PutText(names, 58, "Sven Svensson");
    PutText(names, 95, "Ny post " + std::to_string(k));
    char msgid[64];
    // The running number gives each message its own MSGID: k = 0 yields 00010000 and k = 9999
    // yields 0001270f. The escape \x01 ends at the M, which is no hex digit.
    std::snprintf(msgid, sizeof msgid, "\x01MSGID: 2:201/200 %08x\r", 0x10000 + k);
    const std::string body = std::string(msgid) + "Hej igen.\r--- x\r * Origin: Peer (2:201/200)\rSEEN-BY: 201/200\r";
    packet += toss::EncodePackedMessage(from, to.address, names, "ECHO.FULL", body);
  }
  // Two zero bytes end the packet where another message would start. They are built by count,
  // since a literal of NULs converted to a string would come out empty.
  return packet + std::string(2, '\0');
}

// Reads the 16-bit count straight from byte 138 of the file on disk, so each call sees what the
// last program run left there.
std::uint16_t TextCount(const fs::path& dir) {
  const std::string system = setup_test::ReadWhole(dir / "dat/system.dat");
  return platform::GetU16(std::as_bytes(std::span(system)), 138);
}

TEST(MaintTossTest, AFullStoreTakesTenThousandMessagesAgainAfterTheRun) {
  const fs::path dir = fs::path(testing::TempDir()) / "maint_toss";
  {
    // The inner block destroys the store object before the count is read and other programs work
    // on the directory.
    maint_test::MaintTestStore s(dir, kCapacity, Now());
    s.AddConference(513, "Eko", 30, 0, 1, common::kConfEcho);
    // The first 10112 texts get age 100 and the last 400 age 1; with the conference's limit of 30
    // the run should leave just those 400.
    for (int k = 0; k < kCapacity; ++k) s.Write(0, {513}, k < kCapacity - kYoung ? 100 : 1, "Gammal post\r");
  }
  ASSERT_EQ(TextCount(dir), kCapacity);
  std::ofstream(dir / "echo.txt", std::ios::binary)
      << "aka.count = 1\naka.1.address = 2:201/100\naka.1.network = fidonet\n"
      << "fido.link.1.address = 2:201/200\nfido.link.1.password = PKTPW\n"
      << "conf.513.echo.type = ECHO\nconf.513.echo.tag = ECHO.FULL\n"
      << "conf.513.echo.distribution = 2:201/200\nconf.513.echo.address = 2:201/100\n";
  const auto apply = setup_test::Kvixsetup({"apply", dir.string(), (dir / "echo.txt").string()});
  ASSERT_EQ(apply.code, 0) << apply.err;

  ASSERT_EQ(platform::RunProgram({std::string(BBS_BINARY_DIR) + "/bin/kvixsetup", {"maint", dir.string()}}), 0);
  ASSERT_EQ(TextCount(dir), kYoung);

  // The temporary stream is closed at the end of this statement, so the whole packet is on disk
  // before the tosser starts.
  std::ofstream(dir / "inbound/0000001A.PKT", std::ios::binary) << PacketOf(kNewMessages);
  // The tosser's command line names no directory, so the variable has to be set before it is
  // started.
  ASSERT_EQ(setenv("KVIX", dir.c_str(), 1), 0);
  const int code = platform::RunProgram({std::string(BBS_BINARY_DIR) + "/bin/toss", {"TOSS"}});
  ASSERT_EQ(code, 0) << setup_test::ReadWhole(dir / "log/TOSS.LOG");
  EXPECT_EQ(TextCount(dir), kYoung + kNewMessages);
  const std::string heads = setup_test::ReadWhole(dir / "dat/confhead.dat");
  // Records of 235 bytes are indexed by conference number, so the count for 513 lies at 513 * 235
  // + 108 = 120663. It must agree with the system-wide count, as this is the one conference with
  // texts.
  EXPECT_EQ(platform::GetU16(std::as_bytes(std::span(heads)), 513 * 235 + 108), kYoung + kNewMessages);
  EXPECT_EQ(platform::RunProgram({std::string(BBS_BINARY_DIR) + "/bin/kvixsetup", {"check", dir.string()}}), 0);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tools
