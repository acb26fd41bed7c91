// Exchanges packets with a real peer tosser (Debian's crashmail) both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/console/cp437_literal.h"
#include "toss/test_store.h"

namespace toss {
namespace {

using namespace platform::cp437_literals;

using testing::Link;
using testing::TestStore;
namespace fs = std::filesystem;

// Both programs are needed: crashwrite makes the packets and crashmail tosses them. Each test asks
// this first and skips itself when either is missing, so a machine without the peer reports a
// skip, not a failure.
bool HaveCrashmail() { return fs::exists("/usr/bin/crashmail") && fs::exists("/usr/bin/crashwrite"); }

// A crashmail system 2:201/200 whose only link is the board, 2:201/100.
struct Peer {
  fs::path dir;
  // The name sets the directory apart from those of the other tests, and whatever an earlier
  // failed run left there is removed first, so old packets or messages can't be counted in this
  // run.
  explicit Peer(const std::string& name) {
    dir = fs::temp_directory_path() / ("toss_peer_" + name);
    fs::remove_all(dir);
    for (const char* d : {"inb", "outb", "tmp", "pkt", "w", "msg/SWE.TEST", "msg/BAD", "msg/NETMAIL"})
      fs::create_directories(dir / d);
    const std::string d = dir.string();
    // The directories named here are those the other members use: Post relies on the EXPORT line
    // to get its message into pkt, Count and the tests read msg, and the outbound test fills inb.
    // Renaming one means changing both places.
    testing::WriteText(dir / "crashmail.prefs",
        "SYSOP \"Peer Sysop\"\nLOGFILE \"" + d + "/crashmail.log\"\nLOGLEVEL 6\n"
        "DUPEFILE \"" + d + "/dupes\" 200\nDUPEMODE BAD\nDEFAULTZONE 2\n"
        "INBOUND \"" + d + "/inb\"\nOUTBOUND \"" + d + "/outb\"\nTEMPDIR \"" + d + "/tmp\"\n"
        "CREATEPKTDIR \"" + d + "/tmp\"\nPACKETDIR \"" + d + "/pkt\"\n"
        "AKA 2:201/200.0\nDOMAIN \"FidoNet\"\nNODE 2:201/100.0 \"\" \"\" PACKNETMAIL\n"
        "NETMAIL \"NETMAIL\" 2:201/200.0 MSG \"" + d + "/msg/NETMAIL\"\n"
        "AREA \"BAD\" 2:201/200.0 MSG \"" + d + "/msg/BAD\"\n"
        "AREA \"SWE.TEST\" 2:201/200.0 MSG \"" + d + "/msg/SWE.TEST\"\nEXPORT 2:201/100.0\n");
  }
  // After a failed expectation the directory stays, so that the peer's log, its output and its
  // packets can still be looked at.
  ~Peer() {
    if (!::testing::Test::HasFailure()) fs::remove_all(dir);
  }
  // Gives back the raw status of std::system, which the callers compare with 0 and nothing else.
  // Output is appended to crashmail.out, so the runs of one test follow each other there.
  int Crashmail(const std::string& args) const {
    const std::string cmd = "crashmail SETTINGS '" + (dir / "crashmail.prefs").string() + "' " +
                            args + " >> '" + (dir / "crashmail.out").string() + "' 2>&1";
    return std::system(cmd.c_str());
  }
  // Posts a message in SWE.TEST the way a local writer at the peer would.
  // crashwrite names its packet and numbers its MSGID by the clock second,
  // so a second post waits for the next one.
  void Post(const std::string& from, const std::string& subject, const std::string& text) {
    // The count is raised even for the first post, which skips the wait; from the second on it
    // sleeps. ASSERT needs a function returning void, and a failure here leaves Post but not the
    // test that called it.
    if (posted_++ > 0) {
      ASSERT_EQ(std::system("sleep 1"), 0);
    }
    testing::WriteText(dir / "text.txt", text);
    const std::string cmd = "crashwrite DIR '" + (dir / "w").string() + "' FROMNAME '" + from +
                            "' FROMADDR 2:201/200 TONAME All SUBJECT '" + subject +
                            "' AREA SWE.TEST ORIGIN 'Peer BBS' TEXT '" +
                            (dir / "text.txt").string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The second half of a post: crashwrite has left a packet in w, and tossing that directory
    // stores the message in the peer's own SWE.TEST and exports it to pkt for the board.
    ASSERT_EQ(Crashmail("TOSSDIR '" + (dir / "w").string() + "' NOSECURITY"), 0);
  }
  // Files with another extension in the area's directory are passed over, so the result is the
  // number of messages. The area must be one the constructor made a directory for, since the
  // iterator throws on a missing one.
  std::size_t Count(const char* area) const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir / "msg" / area))
      if (e.path().extension() == ".msg") ++n;
    return n;
  }
  std::string Log() const {
    const auto b = testing::ReadAll(dir / "crashmail.log");
    return std::string(reinterpret_cast<const char*>(b.data()), b.size());
  }
  int posted_ = 0;
};

// Hands the peer's packets to the board in the order they were written: the
// names count seconds, and the tosser takes the oldest file first.
std::size_t HandOver(const fs::path& from, const fs::path& to) {
  std::vector<fs::path> names;
  for (const auto& e : fs::directory_iterator(from)) names.push_back(e.path());
  // A directory iterator gives names in no set order. All paths share one parent, so sorting the
  // whole paths sorts by file name.
  std::sort(names.begin(), names.end());
  const auto base = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const fs::path target = to / names[i].filename();
    fs::copy_file(names[i], target, fs::copy_options::overwrite_existing);
    // The time is set after the copy and spaced by a full second: three packets get base, base + 1
    // s and base + 2 s. Starting an hour back keeps the stamps in the past.
    fs::last_write_time(target, base + std::chrono::seconds(i));
  }
  return names.size();
}

// Follows two posts from the peer through a toss into the store, checking headers, body, text
// list, counters and leftover files, then hands over the same packets again.
TEST(CrashmailInteropTest, PacketsFromThePeerLandInTheirConference) {
  if (!HaveCrashmail()) GTEST_SKIP() << "crashmail is not installed";
  Peer peer("inbound");
  TestStore store("cm_inbound", {Link(2, 201, 200)});
  // ISO 8859-1 letters; the second text answers the first through REPLY.
  // The peer writes ISO 8859-1: its bytes stay escapes, the store's CP437 is spelt in UTF-8.
  peer.Post("Sven Svensson", "F\xf6rsta", "Hej p\xe5 dig, \xe5\xe4\xf6 \xc5\xc4\xd6.\nAndra raden.\n");
  peer.Post("Anna Andersson", "Svar", "Svar p\xe5 det.\n");
  // Zero packets would mean that the peer exported nothing, so this stops the test with the peer's
  // log before the board is blamed.
  ASSERT_GT(HandOver(peer.dir / "pkt", store.dir / "in"), 0u) << peer.Log();

  ASSERT_EQ(store.Run("toss"), 0) << store.Output();
  ASSERT_EQ(store.HeaderCount(), 2u) << store.Log();
  const common::TextHeader first = store.Header(0);
  const common::TextHeader second = store.Header(1);
  EXPECT_EQ(first.AuthorName, "Sven Svensson");
  EXPECT_EQ(first.Subject, "Första"_cp437);  // ISO 8859-1 became CP437
  EXPECT_EQ(first.Rcv[0], 513);
  EXPECT_EQ(first.Gn, 1u);
  EXPECT_EQ(first.FidoAddr.net, 201);
  EXPECT_EQ(first.FidoAddr.node, 200);
  EXPECT_TRUE(first.TextFlags & common::kTextImported);
  EXPECT_TRUE(first.TextFlags & common::kTextHasMsgid);
  const std::string body = store.Body(first);
  EXPECT_NE(body.find("Hej på dig, åäö ÅÄÖ."_cp437), std::string::npos) << body;
  EXPECT_NE(body.find("Andra raden."), std::string::npos);
  EXPECT_NE(body.find(" * Origin: Peer BBS"), std::string::npos);
  EXPECT_EQ(body.find("AREA:"), std::string::npos);
  // MsgidOffset must point at the SOH itself: SOH and "MSGID:" make the seven bytes compared.
  EXPECT_EQ(body.substr(first.MsgidOffset, 7), "\x01MSGID:");
  const std::time_t now = std::time(nullptr);
  EXPECT_LT(std::abs(static_cast<long>(first.Written) - static_cast<long>(now)), 3600L);
  EXPECT_EQ(second.AuthorName, "Anna Andersson");
  EXPECT_EQ(store.TextList(513), (std::vector<std::uint16_t>{0, 1}));
  const common::SystemRecord sys = store.System();
  EXPECT_EQ(sys.TextCount, 2);
  // Two texts took the numbers 1 and 2, as Git shows below for headers 0 and 1, so the next is 3.
  EXPECT_EQ(sys.NextText, 3u);
  EXPECT_EQ(store.Git(0), 1u);
  EXPECT_EQ(store.Git(1), 2u);
  EXPECT_FALSE(fs::exists(store.dir / "dirty.lck"));
  EXPECT_FALSE(fs::exists(store.dir / "KVIX.LCK"));
  EXPECT_TRUE(fs::is_empty(store.dir / "in"));
  EXPECT_NE(store.Log().find("Imported: 2  Exported: 0  Netmail: 0  Dups: 0  Bad: 0"),
            std::string::npos) << store.Log();

  // The same packets again are duplicates.
  HandOver(peer.dir / "pkt", store.dir / "in");
  // HandOver copies, so pkt still held both packets after the first toss. The keys must outlast
  // that run for this one to find them, and the header count must stay at 2.
  ASSERT_EQ(store.Run("T"), 0);
  EXPECT_EQ(store.HeaderCount(), 2u);
  EXPECT_NE(store.Log().find("Dups: 2"), std::string::npos) << store.Log();
}

// Posts a text, reads back the MSGID the peer gave it, and posts an answer naming it in a REPLY
// kludge. The toss must turn that pair into links between header numbers.
TEST(CrashmailInteropTest, RepliesBetweenThePeersTextsBecomeCommentLinks) {
  if (!HaveCrashmail()) GTEST_SKIP() << "crashmail is not installed";
  Peer peer("reply");
  TestStore store("cm_reply", {Link(2, 201, 200)});
  peer.Post("Sven Svensson", "Fraga", "Vad tycker ni?\n");
  std::string msgid;
  for (const auto& e : fs::directory_iterator(peer.dir / "msg/SWE.TEST")) {
    const auto b = testing::ReadAll(e.path());
    const std::string s(reinterpret_cast<const char*>(b.data()), b.size());
    const std::size_t at = s.find("\x01MSGID:");
    // Skips the seven bytes of SOH and "MSGID:" and stops before the CR. With the kludge at 10 and
    // the CR at 40, 23 characters from 17 on are taken, a leading blank included, so REPLY repeats
    // the value exactly.
    if (at != std::string::npos) msgid = s.substr(at + 7, s.find('\r', at) - at - 7);
  }
  ASSERT_FALSE(msgid.empty());
  peer.Post("Anna Andersson", "Re: Fraga", "\x01REPLY:" + msgid + "\nBra fraga.\n");
  HandOver(peer.dir / "pkt", store.dir / "in");
  ASSERT_EQ(store.Run("TOSS"), 0) << store.Output();
  ASSERT_EQ(store.HeaderCount(), 2u) << store.Log();
  // The link is checked from both ends: header 1 names 0 as its parent, and header 0 lists 1 as
  // its single reply.
  EXPECT_EQ(store.Header(1).Parent, 0);
  EXPECT_TRUE(store.Header(1).TextFlags & common::kTextIsReply);
  EXPECT_EQ(store.Header(0).RplCount, 1);
  EXPECT_EQ(store.Header(0).Rpl[0], 1);
}

// The other direction: local texts are scanned into a packet, which the peer tosses, and the
// messages it stored are searched for the converted text and the kludges.
TEST(CrashmailInteropTest, ThePeerAcceptsWhatTheScanWrites) {
  if (!HaveCrashmail()) GTEST_SKIP() << "crashmail is not installed";
  Peer peer("outbound");
  TestStore store("cm_outbound", {Link(2, 201, 200)});
  // Two local texts in SWE.TEST, the second a comment to the first.
  testing::WriteText(store.dir / "a.txt", "Första raden med åäö.\nTvå.\n"_cp437);
  ASSERT_EQ(store.Run("imp a.txt 513 'Sysop Sysopsson' 'Hälsning'"_cp437), 0) << store.Output();
  ASSERT_EQ(store.Run("imp a.txt 513 'Sven Svensson' 'Igen'"), 0) << store.Output();
  {
    // The imp commands name no parent, so the link is written into the header file by hand: record
    // 1, at byte 231, is replaced and the rest written back as it was. This must come before the
    // scan, which makes the REPLY kludge from it.
    common::TextHeader h = store.Header(1);
    h.Parent = 0;
    auto all = testing::ReadAll(store.dir / "dat/msghdr.dat");
    const auto rec = common::EncodeTextHeader(h);
    std::copy(rec.begin(), rec.end(), all.begin() + 231);
    testing::WriteAll(store.dir / "dat/msghdr.dat", all);
  }
  ASSERT_EQ(store.Run("scan"), 0) << store.Output();
  EXPECT_NE(store.Log().find("Exported: 2"), std::string::npos) << store.Log();
  std::size_t packets = 0;
  for (const auto& e : fs::directory_iterator(store.dir / "out")) {
    // Copied, not moved: the last check counts what is still in out.
    fs::copy_file(e.path(), peer.dir / "inb" / e.path().filename());
    ++packets;
  }
  ASSERT_EQ(packets, 1u);
  ASSERT_EQ(peer.Crashmail("TOSS"), 0);
  EXPECT_EQ(peer.Count("SWE.TEST"), 2u) << peer.Log();
  EXPECT_EQ(peer.Count("BAD"), 0u) << peer.Log();
  EXPECT_NE(peer.Log().find("Duplicate messages:      0"), std::string::npos) << peer.Log();
  // All messages are joined into one string, so the searches below don't depend on the order of
  // the files or say which message held a match.
  std::string all;
  for (const auto& e : fs::directory_iterator(peer.dir / "msg/SWE.TEST")) {
    const auto b = testing::ReadAll(e.path());
    all += std::string(reinterpret_cast<const char*>(b.data()), b.size());
  }
  EXPECT_NE(all.find("F\xf6rsta raden med \xe5\xe4\xf6."), std::string::npos);  // ISO 8859-1
  EXPECT_NE(all.find("\x01MSGID: 2:201/100 00000001"), std::string::npos);
  EXPECT_NE(all.find("\x01REPLY: 2:201/100 00000001"), std::string::npos);
  // The literal is split because C is a hex digit: unsplit, the escape would run on into it.
  EXPECT_NE(all.find("\x01" "CHRS: LATIN-1 2"), std::string::npos);
  EXPECT_NE(all.find(" * Origin: Test BBS (2:201/100)"), std::string::npos);
  EXPECT_NE(all.find("Sysop Sysopsson"), std::string::npos);
  // A second scan sends nothing again.
  ASSERT_EQ(store.Run("scan"), 0);
  // Still the one packet of the first scan, so the exported texts were not sent twice.
  EXPECT_EQ(std::distance(fs::directory_iterator(store.dir / "out"), {}), 1);
}

}  // namespace
}  // namespace toss
