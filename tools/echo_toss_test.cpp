// A link and an echo conference set up with kvixsetup on a new store, then a
// packet from that link tossed by the real tosser: the settings are the ones
// the tosser reads (password, distribution list, tag, own address, the
// rebuild flag for its area list).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "common/system_record.h"
#include "platform/console/cp437_literal.h"
#include "platform/file/byte_order.h"
#include "platform/process/run_program.h"
#include "toss/bundles.h"
#include "toss/packet_header.h"
#include "toss/packet_writer.h"
#include "tools/setup_command.h"

namespace tools {

using namespace platform::cp437_literals;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string rather than raising an error, so a missing
// store file shows up as a failed size or content check in the caller.
std::string ReadWhole(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The views in `args` point into `words`, which is taken by value and so lives until RunSetup
// returns. The normal output is dropped; callers get the exit code and the text in `err`.
int Kvixsetup(std::vector<std::string> words, std::string& err) {
  std::vector<std::string_view> args(words.begin(), words.end());
  std::string out;
  return RunSetup(args, out, err);
}

// Writes no terminator: the block must be zero-filled beforehand, and `at` plus the text's length
// must stay inside it. The fields are told apart by fixed offsets alone, so a text that is too
// long would run into the next field.
void PutText(std::array<std::byte, toss::kNameBlockSize>& block, std::size_t at, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) block[at + i] = std::byte(static_cast<unsigned char>(text[i]));
}

// One echomail message from 2:201/200 to us, 2:201/100, in a packet with the
// given password, as the tosser's own writer lays packets out.
std::string PacketFromLink(std::string_view password) {
  const common::FidoAddress from{2, 201, 200, 0};
  // The password goes into the packet header by way of the receiving link, so this link carries
  // the password under test and not the one the store is set up with.
  common::FidoLink to;
  to.address = {2, 201, 100, 0};
  to.Password = std::string(password);
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  const auto header = toss::EncodePacketHeader(from, to, utc);

  // Zero-filling ends each field with a NUL. The texts start at 0, 21, 58 and 95, which leaves 21
  // bytes for the date and 37 for each of the two names before the subject.
  std::array<std::byte, toss::kNameBlockSize> names{};
  PutText(names, 0, "01 Jan 24  12:00:00");
  PutText(names, 21, "All");
  PutText(names, 58, "Sven Svensson");
  PutText(names, 95, "Hej");
  // The suffix on the first literal applies to both, since adjacent literals are joined before it
  // is used. The whole body is therefore in code page 437, as the search in the stored text
  // expects.
  const std::string body =
      "\x01MSGID: 2:201/200 0badf00d\rHej från länken.\r--- x\r * Origin: Peer (2:201/200)\r"_cp437
      "SEEN-BY: 201/200\r\x01PATH: 201/200\r";
  const std::string message = toss::EncodePackedMessage(from, to.address, names, "SWE.TEST", body);
  // The header is copied with its explicit size because it can hold zero bytes. The two zero bytes
  // at the end stand where another message would begin and close the packet.
  return std::string(reinterpret_cast<const char*>(header.data()), header.size()) + message + std::string(2, '\0');
}

TEST(EchoTossTest, APacketFromTheLinkLandsInTheConferenceSetUpForIt) {
  struct Case {
    const char* what;
    const char* packetPassword;
    const char* distribution;
    std::uint16_t texts;  // in conference 513 after the toss
  };
  // The second and third cases each change one thing from the first, so a count of 0 can be put
  // down to that change. The empty distribution is a valid setting: ParseDistribution turns it
  // into an empty list.
  const Case cases[] = {
      {"from the link, its password", "PKTPW", "2:201/200", 1},
      {"another password", "OTHER", "2:201/200", 0},
      {"the link is not in the echo's list", "PKTPW", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // `c` refers to the array element itself, so the pointer difference is the case's index and
    // the cases use directories ending in 0, 1 and 2.
    const fs::path dir = fs::path(testing::TempDir()) / ("echo_toss_" + std::to_string(&c - cases));
    fs::remove_all(dir);
    std::string err;
    ASSERT_EQ(Kvixsetup({"init", dir.string()}, err), 0) << err;
    const fs::path settings = dir / "echo.txt";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before `apply` reads it.
    std::ofstream(settings, std::ios::binary)
        << "aka.count = 1\naka.1.address = 2:201/100\naka.1.network = fidonet\n"
        << "fido.link.1.address = 2:201/200\nfido.link.1.password = PKTPW\n"
        << "conf.513.echo.type = ECHO\nconf.513.echo.tag = SWE.TEST\n"
        << "conf.513.echo.distribution = " << c.distribution << "\nconf.513.echo.address = 2:201/100\n";
    ASSERT_EQ(Kvixsetup({"apply", dir.string(), settings.string()}, err), 0) << err;
    // The flag is checked before the toss as well as after it; otherwise the final check for 0
    // would also pass if `apply` had never set it.
    const std::string system = ReadWhole(dir / "dat/system.dat");
    ASSERT_EQ(platform::GetU16(std::as_bytes(std::span(system)), 142) & common::kSysRebuildAreas,
              common::kSysRebuildAreas);
    std::ofstream(dir / "inbound/0000001A.PKT", std::ios::binary) << PacketFromLink(c.packetPassword);

    ASSERT_EQ(setenv("KVIX", dir.c_str(), 1), 0);
    const int code = platform::RunProgram({std::string(BBS_BINARY_DIR) + "/bin/toss", {"TOSS"}});
    const std::string log = ReadWhole(dir / "log/TOSS.LOG");
    ASSERT_EQ(code, 0) << log;

    // Conference records are 235 bytes and are indexed by number, so the text count of 513 is at
    // 513 * 235 + 108 = 120663. The header file must agree with it, at 231 bytes a text.
    const std::string heads = ReadWhole(dir / "dat/confhead.dat");
    EXPECT_EQ(platform::GetU16(std::as_bytes(std::span(heads)), 513 * 235 + 108), c.texts) << log;
    EXPECT_EQ(fs::file_size(dir / "dat/msghdr.dat"), c.texts * 231u) << log;
    if (c.texts > 0) {
      EXPECT_NE(ReadWhole(dir / "dat/msgtxt.dat").find("Hej från länken."_cp437), std::string::npos);
    }
    // The tosser built its area list from the settings and cleared the request.
    const std::string areas = ReadWhole(dir / "dat/arealist.dat");
    // One area gives a two-byte start and one record of 105 bytes. The tag is at offset 40 of the
    // record, and comparing nine bytes includes the NUL that ends it.
    ASSERT_EQ(areas.size(), 2u + 105u) << log;
    EXPECT_EQ(areas.substr(2 + 40, 9), std::string("SWE.TEST\0", 9));
    const std::string after = ReadWhole(dir / "dat/system.dat");
    EXPECT_EQ(platform::GetU16(std::as_bytes(std::span(after)), 142) & common::kSysRebuildAreas, 0);
    EXPECT_FALSE(fs::exists(dir / "KVIX.LCK"));
  }
}

// A new store's archivers and a link added with nothing but its address:
// the scan sends a local text of the echo in a zip bundle, listed in the
// link's flow file and in an attach message, without further setup.
TEST(EchoTossTest, AFreshStoreSendsItsTextsToANewLinkInAZipBundle) {
  // The shell returns nonzero when either program is absent, and the test is then skipped instead
  // of failing.
  if (std::system("command -v zip >/dev/null 2>&1 && command -v unzip >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "zip or unzip not installed";
  const fs::path dir = fs::path(testing::TempDir()) / "echo_toss_fresh_zip";
  fs::remove_all(dir);
  std::string err;
  ASSERT_EQ(Kvixsetup({"init", dir.string()}, err), 0) << err;
  // No archiver is named for the link, so it gets the one NewLink picks; the log line about ZIP
  // checked below depends on that choice.
  std::ofstream(dir / "link.txt", std::ios::binary)
      << "aka.count = 1\naka.1.address = 2:201/100\naka.1.network = fidonet\n"
      << "fido.link.1.address = 2:201/200\n"
      << "conf.513.echo.type = ECHO\nconf.513.echo.tag = SWE.TEST\n"
      << "conf.513.echo.distribution = 2:201/200\nconf.513.echo.address = 2:201/100\n";
  ASSERT_EQ(Kvixsetup({"apply", dir.string(), (dir / "link.txt").string()}, err), 0) << err;
  std::ofstream(dir / "text.txt", std::ios::binary) << "Hej till grannen.\n";
  ASSERT_EQ(setenv("KVIX", dir.c_str(), 1), 0);
  const std::string toss = std::string(BBS_BINARY_DIR) + "/bin/toss";
  ASSERT_EQ(platform::RunProgram({toss, {"IMPORT", (dir / "text.txt").string(), "513", "Sysop", "Till grannen"}}), 0);
  ASSERT_EQ(platform::RunProgram({toss, {"SCAN"}}), 0);
  const std::string log = ReadWhole(dir / "log/TOSS.LOG");

  std::vector<fs::path> bundles;
  for (const auto& e : fs::directory_iterator(dir / "outbound"))
    if (toss::IsBundleName(e.path().filename().string())) bundles.push_back(e.path());
  // This must stop the test when it fails, because the code below uses bundles[0].
  ASSERT_EQ(bundles.size(), 1u) << log;
  EXPECT_NE(log.find("(Packing with ZIP)"), std::string::npos) << log;
  const fs::path listed = dir / "contents.txt";
  // `unzip -p` writes the contents of the members without their names, so the text can be searched
  // for without knowing what the packet inside is called.
  ASSERT_EQ(std::system(("unzip -p '" + bundles[0].string() + "' > '" + listed.string() + "'").c_str()), 0);
  EXPECT_NE(ReadWhole(listed).find("Hej till grannen."), std::string::npos) << log;
  // The flow file is named after the link's net and node as four hexadecimal digits each: 201 is
  // 00c9 and 200 is 00c8. The "^" before the path asks the mailer to delete the bundle once it is
  // sent.
  EXPECT_EQ(ReadWhole(dir / "outbound/00c900c8.flo"), "^" + bundles[0].string() + "\n");
  std::size_t attaches = 0;
  for (const auto& e : fs::directory_iterator(dir / "netmail")) attaches += e.path().extension() == ".MSG";
  EXPECT_EQ(attaches, 1u);
  // Reached only if no ASSERT has failed, so a run stopped by one leaves its store behind for
  // inspection.
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tools
