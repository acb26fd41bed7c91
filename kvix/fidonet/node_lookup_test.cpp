// Addresses, nodelist lines and the lookup: a small nodelist and pointlist
// in the real formats (testdata/), compiled into a store by the real
// kvixsetup, looked up node by node and point by point.
#include "kvix/fidonet/node_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/system_record.h"
#include "kvix/fidonet/check_node.h"
#include "kvix/fidonet/fido_address.h"
#include "kvix/fidonet/nodelist_line.h"
#include "platform/process/run_program.h"

namespace kvix::fidonet {
namespace {

namespace fs = std::filesystem;

// Checks address parsing, line fields, flags and the choice of own address on plain values, then
// the lookup against files that the kvixsetup program builds. The fixture makes a fresh store for
// each test, runs "init" and then "nodelist" on the test data, and removes the directory
// afterwards. Lookups go through one helper that collects the error texts. The index test reads
// the raw bytes, so it pins the file layout apart from the code that decodes it.
fs::path Bin(const char* name) { return fs::path(BBS_BINARY_DIR) / "bin" / name; }
fs::path TestData(const char* name) { return fs::path(BBS_SOURCE_DIR) / "kvix/fidonet/testdata" / name; }

// The casts are needed because braces refuse to narrow an int that is not a constant. The point
// defaults to 0, which means the node itself.
Address A(int zone, int net, int node, int point = 0) {
  return {static_cast<std::uint16_t>(zone), static_cast<std::uint16_t>(net), static_cast<std::uint16_t>(node),
          static_cast<std::uint16_t>(point)};
}

// Every case starts from 2:201/100, so a field missing from the text shows up as the old value. A
// lone number is the node: "2:201" gives 2:201/201, not net 201. Zone and net stop at 32767, while
// node and point go up to 65535. Refused text must leave the address as it was, even when its
// first fields were good, as in "1:1/65536".
TEST(ParseAddressTest, NamedFieldsChangeAndTheOthersKeepTheirValues) {
  struct Case {
    const char* text;
    bool valid;
    Address expected;
  };
  const Address start = A(2, 201, 100, 0);
  const std::vector<Case> cases = {
      {"2:201/100.5", true, A(2, 201, 100, 5)},
      {"201/101", true, A(2, 201, 101)},
      {"7", true, A(2, 201, 7)},
      {".5", true, A(2, 201, 100, 5)},
      {"2:201", true, A(2, 201, 201)},
      {"1:100/5", true, A(1, 100, 5)},
      {"201/ 100", true, A(2, 201, 100)},
      {"  3:", true, A(3, 201, 100)},
      {"201 /100", false, start},
      {"100.", false, start},
      {"1zuv", false, start},
      {"-1", false, start},
      {"32767:32767/65535.65535", true, A(32767, 32767, 65535, 65535)},
      {"32768:1/1", false, start},
      {"1:32768/1", false, start},
      {"1:1/65536", false, start},
      {"1:1/1.65536", false, start},
      {"1:1/65536.1", false, start},
      {"4294967297:1/1", false, start},
      {"1:1/99999999999999999999", false, start},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one result from leaking into the next.
    Address a = start;
    EXPECT_EQ(ParseAddress(c.text, a), c.valid) << c.text;
    EXPECT_EQ(a, c.expected) << c.text;
  }
}

// The line has eight fields, 0 to 7, so asking for field 12 falls back to "CM". A line that opens
// with a comma has an empty field 0.
TEST(NodelistLineTest, FieldsByCommaAndTheLastForTooFew) {
  const std::string line = "Hub,100,Sodermalm_Hub,Stockholm,Hugo_Hubsson,46-8-201100,9600,CM";
  EXPECT_EQ(NodelistField(line, 0), "Hub");
  EXPECT_EQ(NodelistField(line, 2), "Sodermalm_Hub");
  EXPECT_EQ(NodelistField(line, 7), "CM");
  EXPECT_EQ(NodelistField(line, 12), "CM");
  EXPECT_EQ(NodelistField(",5,Boston", 0), "");
}

// The cases cover the edges: "pvt" and "cm" in small letters count, "XCM" is not "CM", and a
// system that is itself named "CM" gets no crash mail flag because the name stands in field 2.
TEST(NodelistLineTest, FlagsFromKeywordPhoneAndCrashFlag) {
  struct Case {
    std::string line;
    std::uint8_t flags;
  };
  const std::vector<Case> cases = {
      {",101,Kista_BBS,Kista,Kim,46-8-201101,9600,IBN", 0},
      {"Hub,100,Hub,Stockholm,Hugo,46-8-201100,9600,CM,XA", kNodeCrashMail},
      {"Pvt,103,Private,Stockholm,Pia,46-8-201103,9600", kNodePrivate},
      {"pvt,102,Hemlig,Stockholm,Sven,-Unpublished-,300,CM", kNodePrivate | kNodeCrashMail},
      {",5,Box,Town,Op,-Unpublished-,300", kNodePrivate},
      {"Hold,104,Slumber,Solna,Hans,46-8-201104,9600,cm", kNodeCrashMail},
      {",6,CM,Town,Op,1-2-3,9600,XCM", 0},
  };
  // The case is copied because NodeFlags rewrites the line it is given; the original text is kept
  // for the failure message.
  for (Case c : cases) {
    const std::string before = c.line;
    EXPECT_EQ(NodeFlags(c.line), c.flags) << before;
    EXPECT_EQ(c.line.find('_'), std::string::npos) << before;
  }
}

// The expected values are positions in Aka. 2:200/5 shares zone and net with entry 1. 2:300/1
// shares only the zone with entries 0 and 1, and the first of them wins. 1:100/5 shares no zone,
// so the network name decides, without regard to case, and entry 0 is left when the name is
// unknown or the last argument is false.
TEST(ChooseOwnAddressTest, BestMatchThenNetworkNameThenTheFirst) {
  common::SystemRecord s;
  s.AkaCount = 3;
  s.Aka[0] = {2, 201, 100, 0};
  s.Aka[1] = {2, 200, 1, 0};
  s.Aka[2] = {99, 1, 1, 0};
  s.AkaNetName[0] = "fidonet";
  s.AkaNetName[1] = "fidonet";
  s.AkaNetName[2] = "OtherNet";
  EXPECT_EQ(ChooseOwnAddress(s, A(2, 200, 5), "", true), 1);
  EXPECT_EQ(ChooseOwnAddress(s, A(2, 201, 100, 3), "", true), 0);
  EXPECT_EQ(ChooseOwnAddress(s, A(2, 300, 1), "", true), 0);
  EXPECT_EQ(ChooseOwnAddress(s, A(1, 100, 5), "othernet", true), 2);
  EXPECT_EQ(ChooseOwnAddress(s, A(1, 100, 5), "nonet", true), 0);
  EXPECT_EQ(ChooseOwnAddress(s, A(1, 100, 5), "othernet", false), 0);
}

class CompiledListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One directory per test: the tests may run at the same time.
    root_ = fs::temp_directory_path() /
            ("kvix_fidonet_lists_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // What an interrupted run left behind would otherwise mix with the new store.
    fs::remove_all(root_);
    store_ = root_ / "board";
    fs::create_directories(root_);
    const std::string setup = Bin("kvixsetup").string();
    // An ASSERT that fails in SetUp keeps the test body from running, so no lookup is tried on a
    // store that was not built.
    ASSERT_EQ(platform::RunProgram({setup, {"init", store_.string()}}), 0);
    ASSERT_EQ(platform::RunProgram({setup, {"nodelist", store_.string(), TestData("NODELIST.358").string(),
                                            TestData("POINTS.358").string()}}),
              0);
  }
  void TearDown() override { fs::remove_all(root_); }

  int Lookup(const Address& a, NodeLine& line) {
    // Errors are cleared first, so errors_ describes the latest lookup alone. The searching and
    // searched callbacks stay empty, which LookupNode checks for before calling them.
    errors_.clear();
    LookupReports reports;
    reports.error = [this](const std::string& text) { errors_ += text; };
    return LookupNode(a, store_, store_ / "nodelist", line, reports);
  }

  fs::path root_, store_;
  std::string errors_;
};

// Covers each of the four results. Node 0 must give the net's own line, a listed point its own
// line, and an unlisted point the line of its boss.
TEST_F(CompiledListTest, NodesPointsAndWhatIsMissing) {
  struct Case {
    Address address;
    int result;
    std::string systemName;  // field 2 of the line found
  };
  const std::vector<Case> cases = {
      {A(2, 201, 101), kNodeFound, "Kista_BBS"},
      {A(2, 201, 0), kNodeFound, "Stockholm_Net"},
      {A(2, 201, 100), kNodeFound, "Sodermalm_Hub"},
      {A(2, 201, 102), kNodeFound, "Hemlig_Box"},
      {A(2, 201, 105), kNodeFound, "Dead_BBS"},
      {A(2, 2, 1), kNodeFound, "Zone_Gateway"},
      {A(2, 20, 5), kNodeFound, "Ostersund_BBS"},
      {A(2, 200, 1), kNodeFound, "Hisingen_BBS"},
      {A(1, 100, 5), kNodeFound, "Boston_BBS"},
      {A(2, 201, 101, 2), kNodeFound, "Second_Point"},
      {A(2, 201, 100, 7), kNodeFound, "Hub_Point"},
      {A(2, 201, 101, 9), kNodeFound, "Kista_BBS"},  // an unlisted point is its boss
      {A(2, 201, 106), kNodeNotListed, ""},
      {A(2, 201, 1), kNodeNotListed, ""},             // the next net's node 1 is not this net's
      {A(2, 999, 1), kNetNotListed, ""},
      {A(3, 1, 1), kZoneNotListed, ""},
  };
  for (const Case& c : cases) {
    NodeLine line;
    const int r = Lookup(c.address, line);
    const std::string name = std::to_string(c.address.zone) + ":" + std::to_string(c.address.net) + "/" +
                             std::to_string(c.address.node) + "." + std::to_string(c.address.point);
    EXPECT_EQ(r, c.result) << name;
    // On a miss the line is empty, and field 2 of an empty line is also empty, so the same check
    // holds for found and missing addresses.
    EXPECT_EQ(std::string(NodelistField(line.line, 2)), c.systemName) << name;
    EXPECT_EQ(line.line.find('\r'), std::string::npos) << name;
    EXPECT_EQ(errors_, "") << name;
  }
}

// The flags are taken from lines as the lookup returns them, points included, which ties NodeFlags
// to the compiled lists rather than to hand-written text.
TEST_F(CompiledListTest, CrashMailOfferedByTheFlags) {
  struct Case {
    Address address;
    std::uint8_t flags;
  };
  const std::vector<Case> cases = {
      {A(2, 201, 100), kNodeCrashMail},
      {A(2, 201, 101), 0},
      {A(2, 201, 102), kNodePrivate | kNodeCrashMail},  // private: no crash mail
      {A(2, 201, 103), kNodePrivate | kNodeCrashMail},
      {A(2, 201, 104), kNodeCrashMail},
      {A(2, 201, 101, 1), kNodePrivate},
  };
  for (const Case& c : cases) {
    NodeLine line;
    ASSERT_EQ(Lookup(c.address, line), kNodeFound);
    EXPECT_EQ(NodeFlags(line.line), c.flags) << line.line;
  }
}

// The order matters: the nodelist goes first while the index still names it, then the index
// itself. Both give the same result code, so only the reported text tells them apart. The first
// message contains a path and is therefore matched in part.
TEST_F(CompiledListTest, AMissingIndexOrListCountsAsUnlistedAndIsReported) {
  NodeLine line;
  fs::remove(store_ / "nodelist/Z00002.NDL");
  EXPECT_EQ(Lookup(A(2, 201, 101), line), kNodeNotListed);
  EXPECT_NE(errors_.find("Can't find nodelist '"), std::string::npos) << errors_;
  fs::remove(store_ / "dat/nlidx.dat");
  EXPECT_EQ(Lookup(A(2, 201, 101), line), kNodeNotListed);
  EXPECT_EQ(errors_, "%%% Can't find nodelist index.\n");
}

TEST_F(CompiledListTest, IndexBytesAtTheirOffsets) {
  std::ifstream in(store_ / "dat/nlidx.dat", std::ios::binary);
  const std::string b{std::istreambuf_iterator<char>(in), {}};
  // Numbers are put together low byte first. The casts to unsigned char keep bytes from 0x80 up
  // from being sign-extended.
  const auto u16 = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(b[at]) |
                                                                     static_cast<unsigned char>(b[at + 1]) << 8); };
  const auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
  // Zone 2 first (four nets: 2, 20, 201, 200), then zone 1 (nets 1, 100), then one pointlist.
  ASSERT_EQ(b.size(), 4u + 41 + 4 * 6 + 41 + 2 * 6 + 41);
  EXPECT_EQ(u16(4), 2u);
  EXPECT_EQ(u16(6), 4u);
  // The next offset stands 4 bytes into a record. Zone 2 starts at 4 and has four net entries, so
  // zone 1 starts at 4 + 41 + 24 = 69.
  EXPECT_EQ(u32(8), 4u + 41 + 24);
  // The file name stands 12 bytes into the record. The length 11 is given so that the closing zero
  // byte is compared too.
  EXPECT_EQ(b.substr(16, 11), std::string("Z00002.NDL\0", 11));
  // Net entries begin at 4 + 41 = 45, each with a 2-byte net number and a 4-byte offset into the
  // nodelist. They follow the order of the list, so 201 comes before 200.
  EXPECT_EQ(u16(45), 2u);
  EXPECT_EQ(u32(47), 0u);  // net 2's Zone line opens the file
  EXPECT_EQ(u16(51), 20u);
  EXPECT_EQ(u16(57), 201u);
  EXPECT_EQ(u16(63), 200u);
  EXPECT_EQ(u16(69), 1u);
  // A next offset of 0 ends the chain of zones. The pointlist is reached only through the head,
  // which holds 122.
  EXPECT_EQ(u32(73), 0u);
  EXPECT_EQ(u32(0), 4u + 41 + 24 + 41 + 12);
  EXPECT_EQ(b.substr(u32(0) + 12, 11), std::string("P000.PNT\0\0\0", 11));
  EXPECT_EQ(u32(u32(0) + 4), 0u);
  std::ifstream list(store_ / "nodelist/Z00002.NDL", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(list), {}};
  // Net 201's entry starts at 57, so its offset is at 59 and must lead exactly to its Host line.
  EXPECT_EQ(text.substr(u32(59)).substr(0, 9), "Host,201,");
  EXPECT_NE(text.find("Dora_Down,46-8-201105,9600\n;\nHost,200,"), std::string::npos);
}

// Each text breaks one rule: a node before any zone, a net above 32767, a node above 65535, and an
// unknown keyword. The last three have a good Zone line first, so a compiler that wrote as it read
// would leave an index behind.
TEST(NodelistCompileTest, BadInputIsRefusedWithItsLineAndNothingIsWritten) {
  const fs::path root = fs::temp_directory_path() / "kvix_fidonet_bad_list";
  fs::remove_all(root);
  fs::create_directories(root);
  const fs::path store = root / "board";
  const std::string setup = Bin("kvixsetup").string();
  ASSERT_EQ(platform::RunProgram({setup, {"init", store.string()}}), 0);
  const std::vector<std::string> bad = {
      ",1,Node_Before_Zone,Town,Op,1-2-3,9600\n",
      "Zone,2,Z,Z,Z,1,300\nHost,40000,Too_Big,Town,Op,1-2-3,9600\n",
      "Zone,2,Z,Z,Z,1,300\n,70000,Too_Big,Town,Op,1-2-3,9600\n",
      "Zone,2,Z,Z,Z,1,300\nFrobnicate,1,Odd,Town,Op,1-2-3,9600\n",
  };
  for (const std::string& text : bad) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // kvixsetup reads it.
    std::ofstream(root / "LIST") << text;
    EXPECT_EQ(platform::RunProgram({setup, {"nodelist", store.string(), (root / "LIST").string()}}), 1) << text;
    EXPECT_FALSE(fs::exists(store / "dat/nlidx.dat")) << text;
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace kvix::fidonet
