// Compressed bundles through the real toss program and real archivers:
// bundles made by zip and arj are unpacked and tossed; hostile bundles
// (paths out of the directory, links, non-packets, taken names, a bomb,
// too many members) write nothing outside their private directory and
// replace nothing; the pack pass bundles the outbound packets and writes
// the attach message and the flow file a binkley-style mailer reads. Also
// names, signatures, templates and flow-file paths on their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "toss/archiver.h"
#include "toss/bundles.h"
#include "toss/flow_files.h"
#include "toss/stored_message.h"
#include "toss/test_store.h"

namespace toss {
namespace {

using testing::Link;
using testing::TestStore;
namespace fs = std::filesystem;

std::string U16(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status < 0 ? -1 : (status >> 8) & 0xFF;
}

bool Installed(const char* program) {
  return Shell(std::string("command -v ") + program + " >/dev/null 2>&1") == 0;
}

std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

std::string PacketHeader() {
  std::string h(58, '\0');
  const auto put = [&](std::size_t at, unsigned v) { h.replace(at, 2, U16(v)); };
  put(0, 200);
  put(2, 100);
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

std::string EchoPacket(const std::string& subject) {
  std::string m = U16(2) + U16(200) + U16(100) + U16(201) + U16(201) + U16(0) + U16(0);
  m += "01 Jan 24  12:00:00";
  m.push_back('\0');
  m += std::string("All") + '\0' + "Sven Svensson" + '\0' + subject + '\0';
  m += "AREA:SWE.TEST\r\x01MSGID: 2:201/200 " + subject + "\rText.\r--- x\r * Origin: Peer (2:201/200)\r"
       "SEEN-BY: 201/200\r\x01PATH: 201/200\r";
  m.push_back('\0');
  return PacketHeader() + m + std::string(2, '\0');
}

common::FidoArchiver Zip() { return {0, "ZIP", "504b0304", "zip -j -q %a %f", "unzip -j -n -qq %a"}; }
common::FidoArchiver Arj() { return {0, "ARJ", "60ea", "arj a -e -y %a %f", "arj e -n -y %a"}; }
common::FidoArchiver Lha() { return {2, "LHA", "2d6c68", "lha a %a %f", "lha eqi %a"}; }

void SetArchivers(const TestStore& store, int linkArchiver = 0) {
  common::FidoSetup setup;
  setup.links = {Link(2, 201, 200), Link(2, 201, 300)};
  for (auto& l : setup.links) l.ArchiverIndex = static_cast<std::uint8_t>(linkArchiver);
  setup.archivers = {Zip(), Arj(), Lha()};
  testing::WriteAll(store.dir / "dat/fido.dat", common::EncodeFidoSetup(setup));
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(BundleNameTest, DayPatternsPacketsAndFlowFiles) {
  struct Name { const char* name; bool bundle; };
  for (const Name n : {Name{"0000FFFE.MO3", true}, {"0000fffe.su0", true}, {"12345678.SA9", true},
                       {"0000FFFE.ZIP", false}, {"0000FFFE.MOX1", false}, {"a b.MO0", false},
                       {"x-y.TU0", false}, {".MO0", false}, {"0000FFFE.XX0", false}}) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(IsBundleName(n.name), n.bundle);
  }
  EXPECT_TRUE(IsPacketName("0000001a.PKT"));
  EXPECT_TRUE(IsPacketName("DEADBEEF.pkt"));
  EXPECT_FALSE(IsPacketName("0000001g.pkt"));
  EXPECT_FALSE(IsPacketName("notes.pkt"));
  EXPECT_FALSE(IsPacketName("00000001.pkt.sh"));

  struct Flow { common::FidoAddress link; const char* base; };
  for (const Flow f : {Flow{{2, 201, 200, 0}, "ob/00c900c8"}, {{2, 201, 200, 3}, "ob/00c900c8.pnt/00000003"},
                       {{3, 1, 2, 0}, "ob.003/00010002"}}) {
    SCOPED_TRACE(f.base);
    EXPECT_EQ(FlowFileBase("ob/", 2, f.link), f.base);
  }
}

TEST(ArchiverTest, SignaturesTemplatesAndThePath) {
  const fs::path dir = fs::temp_directory_path() / "toss_archiver_test";
  fs::remove_all(dir);
  fs::create_directories(dir / "bin");
  std::string tail(100, 'x');
  tail.replace(100 - 22, 4, "PK\x05\x06");
  testing::WriteText(dir / "end.bin", tail);
  testing::WriteText(dir / "zip.bin", "PK\x03\x04rest");
  const std::vector<common::FidoArchiver> archivers = {{-22, "END", "504b0506", "", ""}, Zip()};
  EXPECT_EQ(ArchiverOf(dir / "end.bin", archivers), 0);
  EXPECT_EQ(ArchiverOf(dir / "zip.bin", archivers), 1);
  testing::WriteText(dir / "short.bin", "P");
  EXPECT_EQ(ArchiverOf(dir / "short.bin", archivers), -1);

  const auto c = ArchiverCommand("UNPACK -o %a %f", "C:\\IN\\1.MO0", "*.*");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->program, "UNPACK");
  EXPECT_EQ(c->args, (std::vector<std::string>{"-o", "C:\\IN\\1.MO0", "*.*"}));
  const auto blanks = ArchiverCommand("zip  -q %a  x%%y%z", "/in/a b; rm -rf ~", "f");
  ASSERT_TRUE(blanks.has_value());
  EXPECT_EQ(blanks->args, (std::vector<std::string>{"-q", "/in/a b; rm -rf ~", "x%yz"}));
  EXPECT_FALSE(ArchiverCommand(" -x %a", "a", "f").has_value());

  testing::WriteText(dir / "bin/packer", "#!/bin/sh\n");
  fs::permissions(dir / "bin/packer", fs::perms::owner_all);
  EXPECT_EQ(FindOnPath("packer", (dir / "bin").string()), dir / "bin/packer");
  const fs::path back = fs::current_path();
  fs::current_path(dir / "bin");
  // The current directory (an empty or relative entry) is never searched.
  EXPECT_FALSE(FindOnPath("packer", ":.:bin").has_value());
  EXPECT_FALSE(FindOnPath("./packer", "/usr/bin").has_value());
  fs::current_path(back);
  fs::remove_all(dir);
}

// A bundle of two packets from each archiver there is a maker for.
TEST(BundleTossTest, BundlesFromEachArchiverAreUnpackedAndTossed) {
  struct Maker { const char* name; const char* program; std::string make; };
  const Maker makers[] = {
      {"zip", "zip", "zip -j -q %b %f"},
      {"arj", "arj", "arj a -e -y %b %f >/dev/null"},
      // Debian's lha is lhasa, which only unpacks: a maker is needed to test it.
      {"lha", "lha", "lha a %b %f >/dev/null 2>&1"},
  };
  for (const Maker& m : makers) {
    SCOPED_TRACE(m.name);
    if (!Installed(m.program)) {
      std::printf("%s not installed: its bundles are not tested\n", m.program);
      continue;
    }
    TestStore store(std::string("bundle_") + m.name, {Link(2, 201, 200)});
    SetArchivers(store);
    const fs::path work = store.dir / "work";
    fs::create_directories(work);
    testing::WriteText(work / "0000000a.pkt", EchoPacket("00000001"));
    testing::WriteText(work / "0000000b.pkt", EchoPacket("00000002"));
    std::string make = m.make;
    make.replace(make.find("%b"), 2, Quote(store.dir / "in/0000FFFE.MO0"));
    make.replace(make.find("%f"), 2, Quote(work / "0000000a.pkt") + " " + Quote(work / "0000000b.pkt"));
    if (Shell("cd " + Quote(work) + " && " + make) != 0 || !fs::exists(store.dir / "in/0000FFFE.MO0")) {
      std::printf("%s cannot make archives here: its bundles are not tested\n", m.program);
      continue;
    }
    ASSERT_EQ(store.Run("toss"), 0) << store.Output();
    EXPECT_NE(store.Log().find(std::string("packed with ") + (std::string(m.name) == "zip" ? "ZIP"
                                                              : std::string(m.name) == "arj" ? "ARJ" : "LHA")),
              std::string::npos) << store.Log();
    EXPECT_EQ(store.TextList(513).size(), 2u) << store.Log();
    EXPECT_EQ(Names(store.dir / "in"), std::vector<std::string>{}) << store.Log();
  }
}

// Python's zipfile writes the members no zip tool would: names with paths
// out of the directory, a link, a bomb.
bool MakeZip(const fs::path& zip, const std::string& body) {
  const fs::path script = zip.string() + ".py";
  testing::WriteText(script, "import zipfile, stat\nz = zipfile.ZipFile(r'" + zip.string() +
                                 "', 'w', zipfile.ZIP_DEFLATED)\n" + body + "z.close()\n");
  const bool ok = Shell("python3 " + Quote(script) + " >/dev/null 2>&1") == 0;
  fs::remove(script);
  return ok;
}

TEST(BundleTossTest, HostileBundlesWriteNothingOutsideAndReplaceNothing) {
  if (!Installed("unzip") || !Installed("python3")) GTEST_SKIP() << "unzip or python3 not installed";
  struct Case {
    const char* what;
    std::string members;  // python lines adding members to z
    std::size_t stored;   // texts tossed from it
    bool keptAsBad;
    const char* logLine;
  };
  const std::string packet = EchoPacket("00000001");
  auto pyBytes = [](const std::string& s) {
    std::string out = "b'";
    char hex[8];
    for (unsigned char c : s) {
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
    return out + "'";
  };
  const std::string addPacket = "z.writestr('0000000a.pkt', " + pyBytes(packet) + ")\n";
  const Case cases[] = {
      {"paths out of the directory",
       "z.writestr('../escaped.pkt', b'x')\nz.writestr('/tmp/toss_escaped_abs.pkt', b'x')\n" + addPacket, 1,
       true, "Archiver returned error code"},
      {"a link and a non-packet",
       "i = zipfile.ZipInfo('0000000c.pkt')\ni.external_attr = (stat.S_IFLNK | 0o777) << 16\n"
       "z.writestr(i, '/etc/passwd')\nz.writestr('readme.txt', b'hello')\n" + addPacket, 1, false,
       "Not a packet in the bundle, deleted: 'readme.txt'"},
      {"a packet name already in inbound", addPacket, 1, false, "(the name was taken)"},
      {"a bomb of zeros", "z.writestr('0000000d.pkt', bytes(1 << 30))\n", 0, true,
       "Archiver did not end normally"},
      {"ten thousand members",
       "for i in range(10000):\n    z.writestr('%08x.pkt' % i, b'')\n", 0, true,
       "Bundle unpacks to more than 1000 members"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestStore store("hostile_" + std::to_string(&c - cases), {Link(2, 201, 200)});
    SetArchivers(store);
    fs::remove(fs::path("/tmp/toss_escaped_abs.pkt"));
    ASSERT_TRUE(MakeZip(store.dir / "in/0000FFFE.TU0", c.members));
    fs::create_directories(store.dir / "in/.unpack-Ab12Cd/left");  // as a killed run leaves it
    const bool nameTaken = std::string(c.what) == "a packet name already in inbound";
    // Not a packet either: the toss keeps it as a bad one, so it stays to be compared.
    if (nameTaken) testing::WriteText(store.dir / "in/0000000a.pkt", "the mailer's own");
    ASSERT_EQ(store.Run("toss"), 0) << store.Output();
    EXPECT_NE(store.Log().find(c.logLine), std::string::npos) << store.Log();
    EXPECT_EQ(store.TextList(513).size(), c.stored) << store.Log();
    EXPECT_FALSE(fs::exists(store.dir / "escaped.pkt"));
    EXPECT_FALSE(fs::exists(store.dir / "in/escaped.pkt"));
    EXPECT_FALSE(fs::exists("/tmp/toss_escaped_abs.pkt"));
    EXPECT_EQ(fs::exists(store.dir / "in/0000FFFE.BU0"), c.keptAsBad);
    EXPECT_FALSE(fs::exists(store.dir / "in/0000FFFE.TU0"));
    if (nameTaken) {
      const auto kept = testing::ReadAll(store.dir / "in/0000000a.bkt");
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept.data()), kept.size()), "the mailer's own");
    }
    for (const std::string& name : Names(store.dir / "in"))
      EXPECT_NE(name.rfind(".unpack-", 0), 0u) << "the private directory was left: " << name;
  }
}

// The pack pass: a scan's packet for a link with ZIP becomes a bundle with
// an attach message and a flow-file line; a second pass the same day adds
// to the same bundle.
TEST(BundleTossTest, OutboundPacketsArePackedWithAnAttachAndAFlowLine) {
  if (!Installed("zip") || !Installed("unzip")) GTEST_SKIP() << "zip or unzip not installed";
  TestStore store("pack", {Link(2, 201, 200)});
  SetArchivers(store);
  const fs::path out = store.dir / "out";
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    char name[16];
    std::snprintf(name, sizeof name, "%08X.PKT", 0x100 + round);
    std::string header = PacketHeader();
    header.replace(0, 2, U16(100));  // from us 2:201/100 to the link 2:201/200
    header.replace(2, 2, U16(200));
    testing::WriteText(out / name, header + std::string(2, '\0'));
    ASSERT_EQ(store.Run("scan"), 0) << store.Output();
    EXPECT_FALSE(fs::exists(out / name)) << store.Log();
  }
  std::vector<fs::path> bundles;
  for (const auto& e : fs::directory_iterator(out))
    if (IsBundleName(e.path().filename().string())) bundles.push_back(e.path());
  ASSERT_EQ(bundles.size(), 1u) << store.Log();
  EXPECT_EQ(Shell("unzip -l " + Quote(bundles[0]) + " | grep -q 00000100.PKT"), 0);
  EXPECT_EQ(Shell("unzip -l " + Quote(bundles[0]) + " | grep -q 00000101.PKT"), 0);
  std::ifstream flo(out / "00c900c8.flo");
  const std::string flow{std::istreambuf_iterator<char>(flo), {}};
  EXPECT_EQ(flow, "^" + fs::absolute(bundles[0]).string() + "\n");
  EXPECT_FALSE(fs::exists(out / "00c900c8.bsy"));
  int attaches = 0;
  for (const auto& e : fs::directory_iterator(store.dir)) {
    if (e.path().extension() != ".MSG") continue;
    const auto bytes = testing::ReadAll(e.path());
    ASSERT_GE(bytes.size(), kStoredHeaderSize);
    const StoredMessageHeader h = DecodeStoredHeader(std::span(bytes).first<kStoredHeaderSize>());
    EXPECT_EQ(h.from, "ARCmail");
    EXPECT_EQ(h.attribute, 0x0191);
    EXPECT_EQ(fs::path(h.subject), fs::absolute(bundles[0]));
    ++attaches;
  }
  EXPECT_EQ(attaches, 1);

  // While the mailer is busy with the link its packets wait.
  testing::WriteText(out / "00c900c8.bsy", "");
  std::string header = PacketHeader();
  header.replace(0, 2, U16(100));
  header.replace(2, 2, U16(200));
  testing::WriteText(out / "00000102.PKT", header + std::string(2, '\0'));
  ASSERT_EQ(store.Run("scan"), 0);
  EXPECT_TRUE(fs::exists(out / "00000102.PKT"));
  EXPECT_NE(store.Log().find("(Busy, left for later)"), std::string::npos);
}

// A packet of the scan from us, 2:201/100, to the link 2:201/200.
void WriteOutboundPacket(const fs::path& out, unsigned number) {
  char name[16];
  std::snprintf(name, sizeof name, "%08X.PKT", number);
  std::string header = PacketHeader();
  header.replace(0, 2, U16(100));
  header.replace(2, 2, U16(200));
  testing::WriteText(out / name, header + std::string(2, '\0'));
}

std::vector<fs::path> Bundles(const fs::path& out) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(out))
    if (IsBundleName(e.path().filename().string())) found.push_back(e.path());
  return found;
}

std::vector<StoredMessageHeader> AttachMessages(const fs::path& dir) {
  std::vector<StoredMessageHeader> found;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".MSG") continue;
    const auto bytes = testing::ReadAll(e.path());
    if (bytes.size() >= kStoredHeaderSize)
      found.push_back(DecodeStoredHeader(std::span(bytes).first<kStoredHeaderSize>()));
  }
  return found;
}

std::string ReadText(const fs::path& p) {
  const auto b = testing::ReadAll(p);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// The board's setting picks the outbound: only attach messages, or only
// flow files (where the day's bundle is found again through the flow file).
TEST(BundleTossTest, TheOutboundSettingWritesAttachMessagesOrFlowFiles) {
  if (!Installed("zip") || !Installed("unzip")) GTEST_SKIP() << "zip or unzip not installed";
  struct Case {
    const char* setting;
    bool attach, flow;
  };
  // A setting the tosser cannot read is logged, and both are written.
  for (const Case c : {Case{"toss.outbound = attach\n", true, false}, Case{"toss.outbound = flow\n", false, true},
                       Case{"toss.outbound = binkd\n", true, true}}) {
    SCOPED_TRACE(c.setting);
    TestStore store("pack_outbound", {Link(2, 201, 200)});
    SetArchivers(store);
    testing::WriteText(store.dir / "dat/board.cfg", c.setting);
    const fs::path out = store.dir / "out";
    for (unsigned round = 0; round < 2; ++round) {
      WriteOutboundPacket(out, 0x200 + round);
      ASSERT_EQ(store.Run("scan"), 0) << store.Output();
    }
    const auto bundles = Bundles(out);
    ASSERT_EQ(bundles.size(), 1u) << store.Log();
    EXPECT_EQ(Shell("unzip -l " + Quote(bundles[0]) + " | grep -q 00000201.PKT"), 0) << "extended the same day";
    EXPECT_EQ(AttachMessages(store.dir).size(), c.attach ? 1u : 0u);
    EXPECT_EQ(fs::exists(out / "00c900c8.flo"), c.flow);
    if (c.flow) {
      EXPECT_EQ(ReadText(out / "00c900c8.flo"), "^" + bundles[0].string() + "\n");
    }
    EXPECT_FALSE(fs::exists(out / "00c900c8.bsy"));
    EXPECT_EQ(store.Log().find("toss.outbound is both, attach or flow; the defaults are used.") != std::string::npos,
              c.attach && c.flow)
        << store.Log();
  }
}

// A bundle whose flow-file line could not be written is listed by a later
// pass (with or without a packet to add), not while the mailer holds the
// link's busy flag, and never twice.
TEST(BundleTossTest, ABundleLeftOutOfTheFlowFileIsListedByALaterPass) {
  if (!Installed("zip") || !Installed("unzip")) GTEST_SKIP() << "zip or unzip not installed";
  for (const bool newPacket : {false, true}) {
    SCOPED_TRACE(newPacket ? "with a new packet" : "without a packet");
    TestStore store("pack_unlisted", {Link(2, 201, 200)});
    SetArchivers(store);
    const fs::path out = store.dir / "out", flo = out / "00c900c8.flo", busy = out / "00c900c8.bsy";
    fs::create_directories(flo);  // the flow file cannot be written
    WriteOutboundPacket(out, 0x300);
    ASSERT_EQ(store.Run("scan"), 0) << store.Output();
    ASSERT_EQ(Bundles(out).size(), 1u) << store.Log();
    const fs::path bundle = Bundles(out)[0];
    EXPECT_NE(store.Log().find("Could not write '" + flo.string() + "'"), std::string::npos) << store.Log();
    fs::remove(flo);

    testing::WriteText(busy, "4711\n");  // the mailer's session with the link
    ASSERT_EQ(store.Run("scan"), 0) << store.Output();
    EXPECT_FALSE(fs::exists(flo)) << store.Log();
    fs::remove(busy);

    if (newPacket) WriteOutboundPacket(out, 0x301);
    for (int run = 0; run < 2; ++run) ASSERT_EQ(store.Run("scan"), 0) << store.Output();
    EXPECT_EQ(ReadText(flo), "^" + bundle.string() + "\n") << store.Log();
    EXPECT_EQ(Bundles(out).size(), 1u);
    EXPECT_FALSE(fs::exists(out / "00000301.PKT"));
    EXPECT_FALSE(fs::exists(busy));
  }
}

// A busy flag is the mailer's unless it is one this program left when it
// was killed: that one is taken over, the mailer's is honoured.
TEST(FlowFileTest, OnlyOurOwnLeftoverBusyFlagIsTakenOver) {
  const fs::path dir = fs::temp_directory_path() / "toss_flow_flag";
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string base = (dir / "00c900c8").string();
  {
    auto mine = LinkBusyFlag::Take(base);
    ASSERT_TRUE(mine.has_value());
    EXPECT_TRUE(LinkIsBusy(base));
    EXPECT_FALSE(LinkBusyFlag::Take(base).has_value()) << "held while it lives";
  }
  EXPECT_FALSE(LinkIsBusy(base));
  struct Case { const char* text; bool taken; };
  for (const Case c : {Case{"kvix toss\n", true}, Case{"4711\n", false}, Case{"", false}}) {
    SCOPED_TRACE(c.text);
    testing::WriteText(base + ".bsy", c.text);
    EXPECT_EQ(LinkBusyFlag::Take(base).has_value(), c.taken);
    EXPECT_EQ(LinkIsBusy(base), !c.taken);
    fs::remove(base + ".bsy");
  }
  // Listing is idempotent whatever prefix the line has.
  auto flag = LinkBusyFlag::Take(base);
  ASSERT_TRUE(flag.has_value());
  testing::WriteText(base + ".flo", "#/srv/a.tic\r\n^/srv/b.MO0\n");
  EXPECT_TRUE(ListInFlowFile(*flag, base + ".flo", '^', "/srv/b.MO0"));
  EXPECT_TRUE(ListInFlowFile(*flag, base + ".flo", '\0', "/srv/a.tic"));
  EXPECT_TRUE(ListInFlowFile(*flag, base + ".flo", '^', "/srv/c.MO0"));
  EXPECT_EQ(ReadText(base + ".flo"), "#/srv/a.tic\r\n^/srv/b.MO0\n^/srv/c.MO0\n");
  flag.reset();
  fs::remove_all(dir);
}

// Once the mailer has sent a bundle and deleted it, its attach message goes
// too, quietly; attach messages that are not ours stay whatever they name.
TEST(BundleTossTest, TheAttachMessageOfABundleThatIsGoneIsDeleted) {
  if (!Installed("zip") || !Installed("unzip")) GTEST_SKIP() << "zip or unzip not installed";
  TestStore store("pack_sent", {Link(2, 201, 200)});
  SetArchivers(store);
  const fs::path out = store.dir / "out";
  WriteOutboundPacket(out, 0x400);
  ASSERT_EQ(store.Run("scan"), 0) << store.Output();
  ASSERT_EQ(AttachMessages(store.dir).size(), 1u) << store.Log();
  // Not ours: received (not local), or naming a file outside the outbound.
  struct Foreign { const char* file; std::uint16_t attribute; const char* subject; };
  const Foreign foreign[] = {{"90.MSG", 0x0091, "out/11111111.MO0"}, {"91.MSG", 0x0191, "/tmp/22222222.MO0"}};
  for (const Foreign& f : foreign) {
    StoredMessageHeader h;
    h.from = "ARCmail";
    h.to = "Sysop";
    h.subject = (std::string(f.subject).front() == '/' ? fs::path(f.subject) : fs::absolute(store.dir / f.subject))
                    .string();
    h.attribute = f.attribute;
    const StoredHeaderBytes b = EncodeStoredHeader(h);
    testing::WriteText(store.dir / f.file, std::string(reinterpret_cast<const char*>(b.data()), b.size()));
  }
  fs::remove(Bundles(out)[0]);  // sent by the mailer
  fs::remove(out / "00c900c8.flo");
  ASSERT_EQ(store.Run("scan"), 0) << store.Output();
  EXPECT_EQ(AttachMessages(store.dir).size(), 2u) << store.Log();
  for (const Foreign& f : foreign) EXPECT_TRUE(fs::exists(store.dir / f.file)) << f.file;
  EXPECT_EQ(store.Output().find("Stat failed"), std::string::npos) << store.Output();
  EXPECT_FALSE(fs::exists(out / "00c900c8.flo")) << "nothing is listed for a bundle that is gone";
}

}  // namespace
}  // namespace toss
