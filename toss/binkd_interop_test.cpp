// Mail between the board and a second system over Debian's binkd: the
// board's scan packs an echo text and a netmail into a bundle and writes
// the flow file; one binkd session (ours polling, the peer's as the server
// on loopback) carries it there and the peer's crashmail bundle (an echo
// text and a netmail) back; crashmail tosses ours (nothing bad, no dupes)
// and the board's toss stores the peer's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "platform/process/child_process.h"
#include "toss/bundles.h"
#include "toss/test_store.h"

namespace toss {
namespace {

using testing::Link;
using testing::TestStore;
namespace fs = std::filesystem;

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status < 0 ? -1 : (status >> 8) & 0xFF;
}

bool Installed(const char* program) {
  return Shell(std::string("command -v ") + program + " >/dev/null 2>&1") == 0;
}

std::string Q(const fs::path& p) { return "'" + p.string() + "'"; }

std::string BinkdConfig(const fs::path& dir, const std::string& outbound, const std::string& inbound,
                        const char* address, int port, const char* peer, int peerPort) {
  const std::string d = dir.string();
  return "log " + d + "/binkd.log\nloglevel 4\ndomain fidonet " + outbound + " 2\naddress " + address +
         "@fidonet\nsysname \"test\"\nlocation \"loopback\"\nsysop \"op\"\nnodeinfo 115200,TCP,BINKP\n"
         "iport " + std::to_string(port) + "\noport " + std::to_string(peerPort) + "\npid-file " + d +
         "/binkd.pid\ninbound " + inbound + "\ninbound-nonsecure " + inbound + "\ntemp-inbound " + d +
         "/tmpin\nnode " + peer + "@fidonet 127.0.0.1:" + std::to_string(peerPort) + " -\ntry 1\n";
}

TEST(BinkdInteropTest, BundlesTravelBothWaysInOneSession) {
  for (const char* p : {"binkd", "crashmail", "crashwrite", "zip", "unzip"})
    if (!Installed(p) && !fs::exists(std::string("/usr/sbin/") + p))
      GTEST_SKIP() << p << " not installed";
  const fs::path binkd = fs::exists("/usr/sbin/binkd") ? fs::path("/usr/sbin/binkd") : fs::path("/usr/bin/binkd");
  // A pair of ports of their own, so tests run side by side do not meet.
  const int port = 20000 + static_cast<int>(std::random_device{}() % 20000) / 2 * 2;

  TestStore board("binkd_board", {Link(2, 201, 200)});
  {
    common::FidoSetup setup;
    setup.links = {Link(2, 201, 200)};
    setup.archivers = {{0, "ZIP", "504b0304", "zip -j -q %a %f", "unzip -j -n -qq %a"}};
    testing::WriteAll(board.dir / "dat/fido.dat", common::EncodeFidoSetup(setup));
  }
  fs::create_directories(board.dir / "tmpin");
  testing::WriteText(board.dir / "binkd.cfg",
                     BinkdConfig(board.dir, (board.dir / "out").string(), (board.dir / "in").string(),
                                 "2:201/100", port + 1, "2:201/200", port));

  const fs::path peer = fs::temp_directory_path() / "toss_binkd_peer";
  fs::remove_all(peer);
  for (const char* d : {"inb", "outb", "tmp", "pkt", "w", "tmpin", "msg/SWE.TEST", "msg/BAD", "msg/NETMAIL"})
    fs::create_directories(peer / d);
  const std::string p = peer.string();
  testing::WriteText(peer / "crashmail.prefs",
      "SYSOP \"Peer Sysop\"\nLOGFILE \"" + p + "/crashmail.log\"\nLOGLEVEL 6\n"
      "DUPEFILE \"" + p + "/dupes\" 200\nDUPEMODE BAD\nDEFAULTZONE 2\n"
      "INBOUND \"" + p + "/inb\"\nOUTBOUND \"" + p + "/outb\"\nTEMPDIR \"" + p + "/tmp\"\n"
      "CREATEPKTDIR \"" + p + "/tmp\"\nPACKETDIR \"" + p + "/pkt\"\n"
      "PACKER \"ZIP\" \"/usr/bin/zip -j %a %f\" \"/usr/bin/unzip -j -o %a\" \"PK\"\n"
      "AKA 2:201/200.0\nDOMAIN \"FidoNet\"\nNODE 2:201/100.0 \"ZIP\" \"\" PACKNETMAIL\n"
      "ROUTE \"2:201/100.0\" \"2:201/100.0\" 2:201/200.0\n"
      "NETMAIL \"NETMAIL\" 2:201/200.0 MSG \"" + p + "/msg/NETMAIL\"\n"
      "AREA \"BAD\" 2:201/200.0 MSG \"" + p + "/msg/BAD\"\n"
      "AREA \"SWE.TEST\" 2:201/200.0 MSG \"" + p + "/msg/SWE.TEST\"\nEXPORT 2:201/100.0\n");
  testing::WriteText(peer / "binkd.cfg",
                     BinkdConfig(peer, p + "/outb", p + "/inb", "2:201/200", port, "2:201/100", port + 1));
  const auto crashmail = [&](const std::string& args) {
    return Shell("crashmail SETTINGS " + Q(peer / "crashmail.prefs") + " " + args + " >>" +
                 Q(peer / "crashmail.out") + " 2>&1");
  };

  // The board writes a text and scans: a bundle and its flow-file line.
  testing::WriteText(board.dir / "a.txt", "Hej fran kortet.\n");
  ASSERT_EQ(board.Run("imp a.txt 513 'Sysop Sysopsson' 'Till grannen'"), 0) << board.Output();
  // And a netmail to Anna at the peer, queued as the board queues it.
  testing::WriteText(board.dir / "n.txt", "Hej Anna, netbrev fran kortet.\n");
  ASSERT_EQ(board.Run("imp n.txt 2 'Sven Svensson' 'Netbrev ut'"), 0) << board.Output();
  {
    auto headers = testing::ReadAll(board.dir / "dat/msghdr.dat");
    common::TextHeader h = board.Header(1);
    h.TextFlags = static_cast<std::uint8_t>((h.TextFlags | common::kTextNetmail) & ~common::kTextImported);
    h.FidoAddr = {2, 201, 200, 0};
    h.ToName = "Anna Andersson";
    const auto b = common::EncodeTextHeader(h);
    std::copy(b.begin(), b.end(), headers.begin() + 231);
    testing::WriteAll(board.dir / "dat/msghdr.dat", headers);
    testing::WriteText(board.dir / "dat/netmail.dat", std::string("\x01\x00", 2));
  }
  ASSERT_EQ(board.Run("scan"), 0) << board.Output();
  ASSERT_TRUE(fs::exists(board.dir / "out/00c900c8.flo")) << board.Log();

  // The peer writes one; crashmail bundles it with zip for the board.
  testing::WriteText(peer / "text.txt", "Hej fran grannen.\n");
  ASSERT_EQ(Shell("crashwrite DIR " + Q(peer / "w") + " FROMNAME 'Anna Andersson' FROMADDR 2:201/200 "
                  "TONAME All SUBJECT 'Till kortet' AREA SWE.TEST ORIGIN 'Peer BBS' TEXT " +
                  Q(peer / "text.txt") + " >/dev/null 2>&1"),
            0);
  testing::WriteText(peer / "net.txt", "Hej Sven, netbrev fran grannen.\n");
  ASSERT_EQ(Shell("crashwrite DIR " + Q(peer / "w") + " FROMNAME 'Anna Andersson' FROMADDR 2:201/200 "
                  "TONAME 'Sven Svensson' TOADDR 2:201/100 SUBJECT 'Netbrev in' TEXT " + Q(peer / "net.txt") +
                  " >/dev/null 2>&1"),
            0);
  ASSERT_EQ(crashmail("TOSSDIR " + Q(peer / "w") + " NOSECURITY"), 0);

  // One session carries both: the peer serves, the board polls. The poll is
  // repeated while the server is not yet listening (a refused connection
  // ends the client at once).
  auto server = platform::ChildProcess::Start({binkd.string(), {"-s", "-q", (peer / "binkd.cfg").string()}});
  ASSERT_TRUE(server.has_value());
  bool carried = false;
  for (int attempt = 0; attempt < 200 && !carried; ++attempt) {
    Shell(Q(binkd) + " -p -q -P 2:201/200 " + Q(board.dir / "binkd.cfg") + " >/dev/null 2>&1");
    carried = !fs::exists(board.dir / "out/00c900c8.flo");
  }
  server->Stop();
  ASSERT_TRUE(carried) << "binkd did not send the bundle";

  ASSERT_EQ(crashmail("TOSS"), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(peer / "msg/BAD"), {}), 0) << "bad or dupe at the peer";
  bool arrived = false;
  for (const auto& e : fs::directory_iterator(peer / "msg/SWE.TEST")) {
    const auto b = testing::ReadAll(e.path());
    arrived |= std::string(reinterpret_cast<const char*>(b.data()), b.size()).find("Hej fran kortet.") !=
               std::string::npos;
  }
  EXPECT_TRUE(arrived) << "the board's text is not at the peer";
  bool netmailArrived = false;
  for (const auto& e : fs::directory_iterator(peer / "msg/NETMAIL")) {
    const auto b = testing::ReadAll(e.path());
    netmailArrived |= std::string(reinterpret_cast<const char*>(b.data()), b.size())
                          .find("netbrev fran kortet.") != std::string::npos;
  }
  EXPECT_TRUE(netmailArrived) << "the board's netmail is not at the peer";

  ASSERT_EQ(board.Run("toss"), 0) << board.Output();
  const std::vector<std::uint16_t> list = board.TextList(513);
  ASSERT_EQ(list.size(), 2u) << board.Log();
  EXPECT_EQ(board.Header(list[1]).Subject, "Till kortet");
  const std::vector<std::uint16_t> mailbox = board.TextList(2);
  ASSERT_EQ(mailbox.size(), 2u) << board.Log();  // the one written here and the one from Anna
  EXPECT_EQ(board.Header(mailbox[1]).Subject, "Netbrev in");
  EXPECT_NE(board.Log().find("packed with ZIP"), std::string::npos) << board.Log();
  if (!::testing::Test::HasFailure()) fs::remove_all(peer);
}

}  // namespace
}  // namespace toss
