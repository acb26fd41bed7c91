// Packets with faults, tossed by the real program: each is logged, what came
// before the fault is kept, and the run ends normally.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/file/byte_order.h"
#include "toss/packet_header.h"
#include "toss/packet_stream.h"
#include "toss/test_store.h"

namespace toss {
namespace {

using testing::Link;
using testing::TestStore;
namespace fs = std::filesystem;

std::string U16(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string PacketHeader(unsigned fromNode = 200, std::string password = {}) {
  std::string h(58, '\0');
  const auto put = [&](std::size_t at, unsigned v) { h.replace(at, 2, U16(v)); };
  put(0, fromNode);
  put(2, 100);
  put(18, 2);
  put(20, 201);
  put(22, 201);
  h[24] = 0x7A;  // a type 2+ writer
  put(40, 0x0100);
  put(44, 0x0001);
  put(46, 2);
  put(48, 2);
  for (std::size_t i = 0; i < password.size() && i < 8; ++i) h[26 + i] = password[i];
  return h;
}

std::string Message(const std::string& area, const std::string& subject, const std::string& body,
                    const std::string& to = "All") {
  std::string m = U16(2) + U16(200) + U16(100) + U16(201) + U16(201) + U16(0) + U16(0);
  m += "01 Jan 24  12:00:00";
  m.push_back('\0');
  m += to + std::string(1, '\0') + "Sven Svensson" + std::string(1, '\0') + subject +
       std::string(1, '\0');
  if (!area.empty()) m += "AREA:" + area + "\r";
  m += "\x01MSGID: 2:201/200 " + subject + "\r" + body + "\r--- x\r * Origin: Peer (2:201/200)\r" +
       "SEEN-BY: 201/200\r\x01PATH: 201/200\r";
  m.push_back('\0');
  return m;
}

const std::string kEnd("\0\0", 2);

struct Case {
  const char* what;
  std::string packet;
  std::size_t stored;          // texts in the store afterwards
  const char* logLine;         // must appear in TOSS.LOG
  bool renamed;                // BKT left, PKT gone
};

TEST(BadInputTest, EachFaultIsLoggedAndWhatCameBeforeIsKept) {
  const std::string one = Message("SWE.TEST", "00000001", "Hej.");
  const std::string two = Message("SWE.TEST", "00000002", "Hopp.");
  // Grunged bytes up to a message that starts one byte before the reader's
  // buffer ends: finding it steps back over the buffer's edge.
  std::string edge = PacketHeader() + Message("SWE.TEST", "00000004", std::string(60000, 'y'));
  edge.resize(kPacketHeaderSize + PacketStream::kBufferSize - 1, '\x07');
  edge += Message("SWE.TEST", "00000005", "Efter.") + kEnd;
  const Case cases[] = {
      {"good", PacketHeader() + one + two + kEnd, 2, "Imported: 2", false},
      {"truncated header", PacketHeader().substr(0, 40), 0, "PKT header too short.", true},
      {"not a packet at all", "This is a text file, not mail.\n", 0, "PKT header too short.", true},
      {"unknown origin", PacketHeader(999) + one + kEnd, 0, "Unknown origin address.", true},
      {"wrong password", PacketHeader(300, "WRONG") + one + kEnd, 0, "Unknown origin address.", true},
      {"garbage between messages", PacketHeader() + one + "\x07garbage\x03\xff" + two + kEnd, 2,
       "Skipping grunged message at position", true},
      {"message cut mid-way", PacketHeader() + one + two.substr(0, two.size() - 40), 2,
       "Damaged packet kept as", true},
      {"half a message header at the end", PacketHeader() + one + two.substr(0, 9), 1,
       "Damaged packet kept as", true},
      {"no terminator", PacketHeader() + one, 1, "Imported: 1", false},
      {"strings without NUL", PacketHeader() + one + two.substr(0, 30), 1,
       "Could not read message header.", true},
      {"unknown area", PacketHeader() + Message("NO.SUCH", "00000003", "x") + one + kEnd, 1,
       "Bad area 'NO.SUCH'", false},
      {"from a link outside the area", PacketHeader(300, "PW") + one + kEnd, 0,
       "is not in the distribution list of SWE.TEST", false},
      {"garbage up to the reader's buffer edge", edge, 2, "Skipping grunged message at position", true},
      {"format codes in the text", PacketHeader() + Message("SWE.TEST", "%s%n%s", "%n%n%s") + kEnd, 1,
       "Imported: 1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Link 0 (2:201/200) feeds SWE.TEST; link 1 (2:201/300) is known but not in it.
    TestStore store(std::string("bad_") + std::to_string(&c - cases), {Link(2, 201, 200), Link(2, 201, 300, 0, "PW")});
    {
      // Only link 0 is in the area's list.
      auto conf = testing::ReadAll(store.dir / "dat/confhead.dat");
      platform::PutU16(conf, 513 * 235 + 102, 1);
      testing::WriteAll(store.dir / "dat/confhead.dat", conf);
    }
    testing::WriteText(store.dir / "in/0000001A.PKT", c.packet);
    ASSERT_EQ(store.Run("toss"), 0) << store.Output();
    EXPECT_EQ(store.HeaderCount(), c.stored) << store.Log();
    EXPECT_NE(store.Log().find(c.logLine), std::string::npos) << store.Log();
    EXPECT_FALSE(fs::exists(store.dir / "in/0000001A.PKT"));
    EXPECT_EQ(fs::exists(store.dir / "in/0000001A.BKT"), c.renamed);
    EXPECT_FALSE(fs::exists(store.dir / "KVIX.LCK"));
    EXPECT_FALSE(fs::exists(store.dir / "dirty.lck"));
    if (c.stored > 0) {
      EXPECT_EQ(store.TextList(513).size(), c.stored);
    }
  }
}

// Names and subjects longer than their fields are cut, and the fields after
// them are still read from their own place, so the message stays what it was.
TEST(BadInputTest, OverLongHeaderStringsAreCutAndTheNextFieldsStayInPlace) {
  struct Lengths { std::size_t toLength, subjectLength; };
  for (const auto [toLength, subjectLength] : {Lengths{44, 10}, {36, 10}, {35, 72}, {10, 90}, {200, 10}}) {
    SCOPED_TRACE(std::to_string(toLength) + "/" + std::to_string(subjectLength));
    TestStore store("long_" + std::to_string(toLength) + "_" + std::to_string(subjectLength),
                    {Link(2, 201, 200)});
    const std::string to(toLength, 't');
    const std::string subject(subjectLength, 's');
    testing::WriteText(store.dir / "in/00000001.PKT",
                       PacketHeader() + Message("SWE.TEST", subject, "Hej.", to) +
                           Message("SWE.TEST", "after", "Sedan.") + kEnd);
    ASSERT_EQ(store.Run("toss"), 0) << store.Output();
    ASSERT_EQ(store.HeaderCount(), 2u) << store.Log();
    const common::TextHeader h = store.Header(0);
    EXPECT_EQ(h.AuthorName, "Sven Svensson");
    EXPECT_EQ(h.ToName, to.substr(0, std::min<std::size_t>(toLength, 35)));
    EXPECT_EQ(h.Subject, subject.substr(0, 72));
    EXPECT_EQ(store.Header(1).Subject, "after");
    EXPECT_EQ(store.TextList(513).size(), 2u);
  }
}

// A message the store has already is a duplicate by its MSGID even when
// the ring has lost its key (as after a killed run); a message whose MSGID
// only shares the index's 32-bit hash (" 2:201/200 000005a0" and
// " 2:201/200 00008894" do) is a message of its own.
TEST(BadInputTest, AStoredMessageIsKnownByItsMsgidAndAHashTwinIsNot) {
  TestStore store("msgid_dupes", {Link(2, 201, 200)});
  struct Step { const char* msgid; bool forgetRing; std::size_t stored; const char* dups; };
  const Step steps[] = {
      {"000005a0", false, 1, "Dups: 0"},
      {"00008894", true, 2, "Dups: 0"},  // the hash twin
      {"000005a0", true, 2, "Dups: 1"},  // the same message again, the ring gone
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(std::string(st.msgid) + (st.forgetRing ? " without the ring" : ""));
    if (st.forgetRing) fs::remove(store.dir / "dat/dups.dat");
    testing::WriteText(store.dir / "in/00000001.PKT",
                       PacketHeader() + Message("SWE.TEST", st.msgid, "Hej.") + kEnd);
    ASSERT_EQ(store.Run("toss"), 0) << store.Output();
    EXPECT_EQ(store.TextList(513).size(), st.stored) << store.Log();
    const std::string log = store.Log();
    EXPECT_NE(log.find(st.dups, log.rfind("Imported:")), std::string::npos) << log;
  }
}

TEST(BadInputTest, ABadPacketWhoseNameIsTakenIsKeptUnderTheNextFreeName) {
  TestStore store("bad_again", {Link(2, 201, 200)});
  const std::string packet = PacketHeader(999) + Message("SWE.TEST", "00000001", "Hej.") + kEnd;
  // Mailers reuse names: the same name arrives bad twice, then a third time.
  for (const char* kept : {"in/0000001B.BKT", "in/0000001B.BK0", "in/0000001B.BK1"}) {
    SCOPED_TRACE(kept);
    testing::WriteText(store.dir / "in/0000001B.PKT", packet);
    ASSERT_EQ(store.Run("toss"), 0) << store.Output();
    EXPECT_FALSE(fs::exists(store.dir / "in/0000001B.PKT"));
    ASSERT_TRUE(fs::exists(store.dir / kept)) << store.Log();
    EXPECT_EQ(testing::ReadAll(store.dir / kept).size(), packet.size());
  }
  EXPECT_EQ(store.Log().find("Could not rename"), std::string::npos) << store.Log();
}

TEST(BadInputTest, AHugeBodyIsStoredCutAndItsSeenByAndPathStillCount) {
  TestStore store("huge", {Link(2, 201, 200), Link(2, 201, 300)});
  const std::string big(5u << 20, 'x');
  std::string m = Message("SWE.TEST", "00000009", big);
  // Replace the simple SEEN-BY with a longer one that lies beyond the cut.
  const std::size_t at = m.find("SEEN-BY: 201/200");
  m.replace(at, 16, "SEEN-BY: 201/200 500 600/7");
  testing::WriteText(store.dir / "in/00000001.PKT", PacketHeader() + m + kEnd);
  ASSERT_EQ(store.Run("toss"), 0) << store.Output();
  ASSERT_EQ(store.HeaderCount(), 1u);
  const common::TextHeader h = store.Header(0);
  EXPECT_LE(h.BodyLength, 31998);
  EXPECT_GE(h.BodyLength, 31000);
  EXPECT_NE(store.Log().find("was cut to"), std::string::npos) << store.Log();
  // The copy for 2:201/300 carries the SEEN-BY read beyond the cut, plus both systems.
  std::string forwarded;
  for (const auto& e : fs::directory_iterator(store.dir / "out")) {
    const auto b = testing::ReadAll(e.path());
    forwarded.assign(reinterpret_cast<const char*>(b.data()), b.size());
  }
  EXPECT_NE(forwarded.find("SEEN-BY: 201/100 200 300 500 600/7\r"), std::string::npos);
  EXPECT_NE(forwarded.find("\x01PATH: 201/200 100\r"), std::string::npos);
}

// Fewer than 100 free slots: what comes after the text that found the store
// nearly full is parked in the netmail directory with its AREA line (and
// sent on), stored from there by later runs while there is room. A store
// with no room at all keeps the packet and counts nothing as stored.
TEST(BadInputTest, AFullStoreParksMessagesThenKeepsThePacketAndNeverCountsTheTextAsStored) {
  TestStore store("full", {Link(2, 201, 200)}, 2);
  std::string packet = PacketHeader();
  for (int i = 1; i <= 3; ++i) packet += Message("SWE.TEST", "0000000" + std::to_string(i), "t");
  testing::WriteText(store.dir / "in/00000002.PKT", packet + kEnd);
  ASSERT_EQ(store.Run("toss"), 0) << store.Output();
  EXPECT_EQ(store.HeaderCount(), 1u);
  EXPECT_NE(store.Log().find("Imported: 1 "), std::string::npos) << store.Log();
  EXPECT_FALSE(fs::exists(store.dir / "in/00000002.PKT"));
  for (const char* name : {"1.MSG", "2.MSG"}) {
    SCOPED_TRACE(name);
    const auto bytes = testing::ReadAll(store.dir / name);
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ASSERT_GT(text.size(), 190u);
    EXPECT_EQ(text.substr(190, 14), "AREA:SWE.TEST\r");
  }

  ASSERT_EQ(store.Run("toss"), 0) << store.Output();  // one of them now fits
  EXPECT_EQ(store.HeaderCount(), 2u);
  EXPECT_FALSE(fs::exists(store.dir / "1.MSG"));
  EXPECT_TRUE(fs::exists(store.dir / "2.MSG"));

  testing::WriteText(store.dir / "in/00000003.PKT",
                     PacketHeader() + Message("SWE.TEST", "00000004", "t") + kEnd);
  ASSERT_EQ(store.Run("toss"), 0) << store.Output();
  EXPECT_EQ(store.HeaderCount(), 2u);
  EXPECT_NE(store.Log().find("Message database full, message kept in the packet."), std::string::npos)
      << store.Log();
  EXPECT_NE(store.Log().find("Imported: 0 "), std::string::npos) << store.Log();
  EXPECT_TRUE(fs::exists(store.dir / "in/00000003.BKT"));
  EXPECT_TRUE(fs::exists(store.dir / "2.MSG"));
  // The kept message's key is not in the ring: tossed again once there is
  // room, it must be stored, not counted as a copy of itself.
  const auto ring = testing::ReadAll(store.dir / "dat/dups.dat");
  ASSERT_GE(ring.size(), 2u);
  EXPECT_EQ(platform::GetU16(ring, 0), 3) << "keys of messages 1-3 only";
}

TEST(BadInputTest, NetmailToAnUnknownUserReachesTheSysopsMailbox) {
  TestStore store("netmail", {Link(2, 201, 200)});
  std::string packet = PacketHeader() + Message("", "00000005", "Hej", "Nobody Here") +
                       Message("", "00000006", "Hej", "sven svensson") + kEnd;
  testing::WriteText(store.dir / "in/00000003.PKT", packet);
  ASSERT_EQ(store.Run("toss"), 0) << store.Output();
  ASSERT_EQ(store.HeaderCount(), 2u);
  EXPECT_EQ(store.Header(0).Rcv[0], 1);
  EXPECT_EQ(store.Header(0).RcvCount, 1);
  EXPECT_EQ(store.Header(1).Rcv[0], 2);
  EXPECT_TRUE(store.Header(1).TextFlags & common::kTextNetmail);
  EXPECT_NE(store.Log().find(" Netmail to unknown user Nobody Here."), std::string::npos);
  EXPECT_EQ(store.TextList(1), (std::vector<std::uint16_t>{0}));
}

}  // namespace
}  // namespace toss
