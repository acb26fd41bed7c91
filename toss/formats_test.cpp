// Tests of the tosser's wire formats and parsers through their headers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process/terminal_program.h"
#include "toss/conversion.h"
#include "toss/dup_ring.h"
#include "toss/echo_export.h"
#include "toss/message_date.h"
#include "toss/packet_header.h"
#include "toss/packet_writer.h"
#include "toss/parse_node.h"
#include "toss/seen_by.h"
#include "toss/test_store.h"
#include "toss/toss_config.h"
#include "toss/toss_log.h"
#include "toss/toss_run.h"

namespace toss {
namespace {

namespace fs = std::filesystem;

int At(std::span<const std::byte> b, std::size_t i) { return static_cast<int>(b[i]); }

// Fixes the process's time zone to UTC, so a result that passes through local time equals the UTC
// fields the tests expect, whatever zone the machine is in.
class LocalTime : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC0", 1);
    // Makes the C library take up the changed TZ at once; localtime_r need not read it by itself.
    tzset();
    SetConsoleOutput(false);
  }
};

// The accepted forms are day month year, the same with a weekday and no seconds, and
// year-month-day; the refused ones include an unknown month, an unknown weekday and a date without
// a time. 49 gives 2049 and 50 gives 1950, which fixes both sides of the century limit.
TEST_F(LocalTime, ParseDateAcceptsTheThreeFormsAndRefusesTheRest) {
  struct Case { const char* text; bool ok; int year, month, day, hour, minute; };
  const Case cases[] = {
      {"01 Jan 96  12:00:00", true, 1996, 1, 1, 12, 0},
      {"Mon  1 Jan 96 12:00", true, 1996, 1, 1, 12, 0},
      {"96-01-31  12:00:00", true, 1996, 1, 31, 12, 0},
      {"23 Dec 26  10:46:48", true, 2026, 12, 23, 10, 46},  // two digits below 50: 20xx
      {"31 Dec 49  23:59:59", true, 2049, 12, 31, 23, 59},
      {"01 Jan 50  00:00:00", true, 1950, 1, 1, 0, 0},
      {"1996-01-01", false, 0, 0, 0, 0, 0},
      {"01 Foo 96  12:00:00", false, 0, 0, 0, 0, 0},
      {"Xyz  1 Jan 96 12:00", false, 0, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0, 0},
      {"01 Jan 96", false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = ParseDate(c.text);
    ASSERT_EQ(t.has_value(), c.ok);
    if (!c.ok) continue;
    std::tm tm{};
    gmtime_r(&*t, &tm);
    EXPECT_EQ(tm.tm_year + 1900, c.year);
    EXPECT_EQ(tm.tm_mon + 1, c.month);
    EXPECT_EQ(tm.tm_mday, c.day);
    EXPECT_EQ(tm.tm_hour, c.hour);
    EXPECT_EQ(tm.tm_min, c.minute);
  }
}

TEST_F(LocalTime, WrittenDatesFillTheTwentyByteFieldWithATwoDigitYear) {
  // 2024-03-05 07:08:09 UTC
  const auto text = FormatMessageDate(1709622489);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "05 Mar 24  07:08:09");
  EXPECT_EQ(text->size(), 19u);
  // Reading the text back must give the same second, which ties the writer's two-digit year to the
  // reader's rule for the century.
  EXPECT_EQ(ParseDate(*text), std::optional<std::time_t>(1709622489));
}

// The table changes three bytes only. The entries for CR and SOH act as traps: an X or Y in the
// result would show that the marks themselves went through the table. An e stays small only
// between an SOH and the next CR, or the end of the text when no CR comes.
TEST(ConversionTest, BodiesAreConvertedOutsideKludgesOnly) {
  ByteTable table{};
  for (unsigned c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(c);
  table['e'] = 'E';
  table['\r'] = 'X';   // CR and SOH themselves are never converted
  table[0x01] = 'Y';
  struct Case {
    const char* what;
    std::string in, out;
  };
  // Some literals are split after \x01 because the e that follows is a hex digit and would become
  // part of the escape.
  const Case cases[] = {
      {"plain", "hej\rhej", "hEj\rhEj"},
      {"kludge to its CR", "e\x01MSGID: e\re", "E\x01MSGID: e\rE"},
      {"kludge mid-line", "ee\x01" "e e\re", "EE\x01" "e e\rE"},
      {"kludge without CR", "e\x01" "e", "E\x01" "e"},
      {"kludges in a row", "\x01" "e\r\x01" "e\re", "\x01" "e\r\x01" "e\rE"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string body = c.in;
    ConvertBody(body, table);
    EXPECT_EQ(body, c.out);
  }
}

// ParseNode changes the address it is given, so "before" is what a short form falls back on: from
// 2:201/100, the text 202/1 keeps zone 2 and .5 keeps zone, net and node. The last case shows that
// leading blanks are skipped.
TEST(ParseNodeTest, FieldsNotNamedKeepTheirValues) {
  SetConsoleOutput(false);
  struct Case { const char* text; FidoAddress before, after; };
  const Case cases[] = {
      {"2:201/100.7", {}, {2, 201, 100, 7}},
      {"200", {2, 201, 100, 0}, {2, 201, 200, 0}},       // bare node keeps the net
      {"202/1", {2, 201, 100, 0}, {2, 202, 1, 0}},
      {".5", {2, 201, 100, 0}, {2, 201, 100, 5}},         // a point only
      {"  300", {2, 201, 100, 0}, {2, 201, 300, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FidoAddress a = c.before;
    ParseNode(c.text, a);
    EXPECT_EQ(a, c.after);
  }
}

// The input is out of order and holds 201/100 twice; the result is sorted, without the repeat, and
// 200 stands without its net because it follows 201/100. In PATH the order is the route, so
// 201/200 stays before 201/100.
TEST(SeenByTest, LinesNameTheNetOnceAndStayWithinSixtyCharacters) {
  SetConsoleOutput(false);
  NodeList list = {{202, 1}, {201, 200}, {201, 100}, {201, 100}};
  std::string text;
  WriteSeenBy(text, list);
  EXPECT_EQ(text, "SEEN-BY: 201/100 200 202/1\r");
  NodeList many;
  // Forty nodes spread over nets 200 to 202. Their numbers alone, with a blank each, take 9 * 2 +
  // 31 * 3 = 111 characters, so one line of sixty cannot hold them.
  for (std::uint16_t n = 1; n <= 40; ++n) many.push_back({static_cast<std::uint16_t>(200 + n % 3), n});
  std::string lines;
  WriteSeenBy(lines, many);
  std::size_t start = 0, count = 0;
  while (start < lines.size()) {
    const std::size_t end = lines.find('\r', start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = lines.substr(start, end - start);
    ASSERT_TRUE(line.starts_with("SEEN-BY: "));
    // 9 is the length of "SEEN-BY: ", so the limit counts only what follows it.
    EXPECT_LE(line.size() - 9, 60u) << line;
    start = end + 1;
    ++count;
  }
  EXPECT_GT(count, 1u);
  std::string path;
  WritePath(path, {{201, 200}, {201, 100}});
  EXPECT_EQ(path, "\x01PATH: 201/200 100\r");
}

// Own address 2:201/100.7 writes to link 2:258/772.5. The link's net and node each have two
// different bytes, so the low-byte-first order shows: 0x0304 is 4 at offset 2 and 3 at offset 3.
TEST(PacketHeaderTest, WrittenHeaderAtItsOffsets) {
  common::FidoLink link = testing::Link(2, 0x0102, 0x0304, 5, "PASSWORD");
  std::tm utc{};
  // tm counts years from 1900 and months from 0, so this is 5 March 2024; the header holds the
  // full year but keeps the month as 2.
  utc.tm_year = 124;
  utc.tm_mon = 2;
  utc.tm_mday = 5;
  utc.tm_hour = 7;
  utc.tm_min = 8;
  utc.tm_sec = 9;
  const auto h = EncodePacketHeader({2, 201, 100, 7}, link, utc);
  EXPECT_EQ(At(h, 0), 100);                  // own node
  EXPECT_EQ(At(h, 2), 0x04);                 // link's node
  EXPECT_EQ(At(h, 3), 0x03);
  EXPECT_EQ(At(h, 4), 2024 & 0xFF);          // the full year
  EXPECT_EQ(At(h, 5), 2024 >> 8);
  EXPECT_EQ(At(h, 6), 2);                    // month 0-11
  EXPECT_EQ(At(h, 8), 5);
  EXPECT_EQ(At(h, 14), 9);
  EXPECT_EQ(At(h, 18), 2);                   // packet type
  EXPECT_EQ(At(h, 20), 201);
  EXPECT_EQ(At(h, 22), 0x02);
  EXPECT_EQ(At(h, 24), 0x59);                // product
  EXPECT_EQ(At(h, 26), 'P');
  EXPECT_EQ(At(h, 33), 'D');                 // eight characters, no NUL
  EXPECT_EQ(At(h, 34), 2);
  EXPECT_EQ(At(h, 36), 2);
  EXPECT_EQ(At(h, 40), 0x00);                // swapped capability word
  EXPECT_EQ(At(h, 41), 0x01);
  EXPECT_EQ(At(h, 43), 90);
  EXPECT_EQ(At(h, 44), 0x01);
  EXPECT_EQ(At(h, 45), 0x00);
  EXPECT_EQ(At(h, 46), 2);
  EXPECT_EQ(At(h, 48), 2);
  EXPECT_EQ(At(h, 50), 7);                   // own point
  EXPECT_EQ(At(h, 52), 5);                   // link's point
}

// Takes pairs of byte offset and 16-bit value; what is not named stays 0, so a case shows just the
// words that make its flavour.
std::array<std::byte, kPacketHeaderSize> Header(std::initializer_list<std::pair<int, int>> words) {
  std::array<std::byte, kPacketHeaderSize> h{};
  for (auto [at, value] : words) platform::PutU16(h, static_cast<std::size_t>(at), static_cast<std::uint16_t>(value));
  return h;
}

// Link 0 is the point 2:201/100.5 with fakenet 31000, link 1 the node 2:201/200. The fakenet case
// comes from 31000/5: the net finds link 0 and the node number is its point, so the origin is
// 2:201/100.5. An origin that matches no link keeps zone 0 here and gives index -1.
TEST(PacketHeaderTest, AddressesOfTheThreeFlavoursAndFakenets) {
  std::vector<common::FidoLink> links = {testing::Link(2, 201, 100, 5), testing::Link(2, 201, 200)};
  links[0].Fakenet = 31000;
  const std::vector<common::AkaAddress> akas = {{2, 201, 1, 0}};
  struct Case {
    const char* what;
    std::array<std::byte, kPacketHeaderSize> header;
    FidoAddress origin;
    int link;
  };
  const Case cases[] = {
      {"type 2+ with a capability word",
       Header({{0, 200}, {2, 1}, {20, 201}, {22, 201}, {40, 0x0100}, {44, 0x0001}, {46, 2}, {48, 2}}),
       {2, 201, 200, 0}, 1},
      {"type 2.2", Header({{0, 100}, {2, 1}, {4, 5}, {16, 2}, {20, 201}, {22, 201}, {34, 2}, {36, 2}}),
       {2, 201, 100, 5}, 0},
      {"QMail zones at 34 and 36", Header({{0, 200}, {2, 1}, {20, 201}, {22, 201}, {24, 0x29}, {34, 2}, {36, 2}}),
       {2, 201, 200, 0}, 1},
      {"3-D from the fakenet", Header({{0, 5}, {2, 1}, {20, 31000}, {22, 201}}), {2, 201, 100, 5}, 0},
      {"unknown origin", Header({{0, 9}, {2, 1}, {20, 999}, {22, 201}}), {0, 999, 9, 0}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PacketAddresses a = WorkOutAddresses(c.header, links, akas);
    EXPECT_EQ(a.origin, c.origin);
    EXPECT_EQ(a.linkIndex, c.link);
    if (c.link >= 0) {
      EXPECT_EQ(a.akaIndex, 0);
    }
  }
  // A matching address is not enough once the link has a password: the header with zeros at offset
  // 26 gives -1, and the same header with SECRET there gives 1.
  links[1].Password = "SECRET";
  auto h = Header({{0, 200}, {2, 1}, {20, 201}, {22, 201}, {40, 0x0100}, {44, 1}, {46, 2}, {48, 2}});
  EXPECT_EQ(WorkOutAddresses(h, links, akas).linkIndex, -1);  // no password given
  for (std::size_t i = 0; i < 6; ++i) h[26 + i] = std::byte("SECRET"[i]);
  EXPECT_EQ(WorkOutAddresses(h, links, akas).linkIndex, 1);
}

// Ten links get one message each in three interleaved rounds, so a packet is returned to after
// others were written, yet must come out as one file with three messages.
TEST(PacketWriterTest, NeverTruncatesAnOldPacketAndEndsEachWithOneTerminator) {
  SetConsoleOutput(false);
  const fs::path dir = fs::temp_directory_path() / "toss_packet_writer_test";
  fs::remove_all(dir);
  fs::create_directories(dir);
  std::vector<common::FidoLink> links;
  for (std::uint16_t n = 1; n <= 10; ++n) links.push_back(testing::Link(2, 201, n));
  PacketWriter w(dir.string() + "/", links);
  // Packets an earlier run left at the numbers the clock would give now.
  const auto now = static_cast<std::uint32_t>(std::time(nullptr));
  // Thirty numbers from now on are taken, so the writer must find free names for its ten packets.
  // The three bytes "old" also tell these files from the new ones below.
  for (std::uint32_t i = 0; i < 30; ++i) testing::WriteText(w.PacketName(now + i), "old");
  std::array<std::byte, kNameBlockSize> names{};
  const std::string packed = EncodePackedMessage({2, 201, 100, 0}, {2, 201, 1, 0}, names, "T", "x\r");
  for (int round = 0; round < 3; ++round)
    for (std::size_t l = 0; l < links.size(); ++l) w.Send(l, {2, 201, 100, 0}, packed);
  w.CloseAllPackets();
  std::size_t fresh = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const auto bytes = testing::ReadAll(e.path());
    if (bytes.size() == 3) continue;  // an old one, untouched
    ++fresh;
    // Header, three messages and two closing zero bytes: a terminator written after each round
    // would make the file longer.
    ASSERT_EQ(bytes.size(), kPacketHeaderSize + 3 * packed.size() + 2) << e.path();
    EXPECT_EQ(At(bytes, bytes.size() - 1), 0);
    EXPECT_EQ(At(bytes, bytes.size() - 2), 0);
    EXPECT_EQ(At(bytes, bytes.size() - 3), 0);  // the last message's NUL
  }
  EXPECT_EQ(fresh, 10u);
  for (const auto& l : links) EXPECT_EQ(l.PacketNumber, 0u);
  fs::remove_all(dir);
}

// The first fourteen bytes are seven words, low byte first: type 2, nodes 100 and 3, nets 201 and
// 202, and two zeros. The names sit at the fixed offsets 0, 21, 58 and 95 but come out packed,
// with one NUL after each. Lengths are given to std::string because it would otherwise stop at a
// literal's first NUL.
TEST(PacketWriterTest, PackedMessageLayout) {
  std::array<std::byte, kNameBlockSize> names{};
  const std::string date = "05 Mar 24  07:08:09";
  for (std::size_t i = 0; i < date.size(); ++i) names[i] = std::byte(date[i]);
  names[21] = std::byte{'A'};
  names[58] = std::byte{'B'};
  names[95] = std::byte{'S'};
  const std::string m = EncodePackedMessage({2, 201, 100, 0}, {2, 202, 3, 0}, names, "TAG", "hi\r");
  const std::string expect = std::string("\x02\x00\x64\x00\x03\x00\xC9\x00\xCA\x00\x00\x00\x00\x00", 14) +
                             date + std::string(1, '\0') + std::string("A\0B\0S\0", 6) + "AREA:TAG\rhi\r" +
                             std::string(1, '\0');
  EXPECT_EQ(m, expect);
}

// The top user passed is 20, so 20 is accepted and 21 refused. Blanks before the number and around
// the name go, the one inside it stays, and a number without a name is refused.
TEST(AliasListTest, UserNumbersRunFromOneToTheTopUser) {
  std::array<std::uint8_t, 256> lower{};
  std::iota(lower.begin(), lower.end(), std::uint8_t{0});
  for (unsigned c = 'A'; c <= 'Z'; ++c) lower[c] = static_cast<std::uint8_t>(c + 32);
  struct Line { const char* text; bool accepted; std::uint16_t user; const char* name; };
  const Line lines[] = {
      {"  12  Zez Azod", true, 12, "zez azod"},
      {"20 Last One  ", true, 20, "last one"},
      {"1 Sysop", true, 1, "sysop"},
      {"0 Default User", false, 0, ""},  // the default user gets no mail
      {"21 Beyond The Top", false, 0, ""},
      {"x12 Zez", false, 0, ""},
      {"12", false, 0, ""},
      {"12    ", false, 0, ""},
  };
  for (const Line& l : lines) {
    SCOPED_TRACE(l.text);
    Alias a;
    ASSERT_EQ(ParseAliasLine(l.text, 20, lower, a), l.accepted);
    if (!l.accepted) continue;
    EXPECT_EQ(a.user, l.user);
    EXPECT_EQ(a.name, l.name);
  }
}

// IsDup both asks and records: the first call with a key answers false, the next true. The middle
// number, 1 for keys put in the file and 2 for keys of the run, keeps the two sets apart. 9995 +
// 10 overflows by 5 and drops the five oldest; 12000 overflows from the run's own keys.
TEST(DupRingTest, RingKeepsTheNewestTenThousand) {
  const fs::path path = fs::temp_directory_path() / "toss_dups_test.dat";
  struct Case { std::size_t inFile, added, kept; };
  for (auto [inFile, added, kept] : {Case{9995, 10, 10000}, {3, 12000, 10000}, {0, 1, 1}, {4, 0, 4}}) {
    SCOPED_TRACE(inFile);
    SCOPED_TRACE(added);
    fs::remove(path);
    {
      // This ring ends before the next one loads the file, so its keys can be known only from
      // disk.
      DupRing ring;
      ASSERT_TRUE(ring.LoadDups(path));  // creates the file; an empty ring answers too
      for (std::size_t i = 0; i < inFile; ++i)
        EXPECT_FALSE(ring.IsDup({static_cast<std::uint16_t>(i), 1, 513}));
      ASSERT_TRUE(ring.SaveDups());
    }
    DupRing ring;
    ASSERT_TRUE(ring.LoadDups(path));
    if (inFile > 0) {
      EXPECT_TRUE(ring.IsDup({0, 1, 513}));  // from the file
    }
    for (std::size_t i = 0; i < added; ++i)
      EXPECT_FALSE(ring.IsDup({static_cast<std::uint16_t>(i), 2, 513}));
    if (added > 0) {
      // Expected with 12000 added keys as well, though key 0 is then too old to be among those
      // saved.
      EXPECT_TRUE(ring.IsDup({0, 2, 513}));  // a second copy in the same run
    }
    ASSERT_TRUE(ring.SaveDups());
    const auto bytes = testing::ReadAll(path);
    ASSERT_GE(bytes.size(), 2u);
    const std::size_t count = platform::GetU16(bytes, 0);
    EXPECT_EQ(count, kept);
    EXPECT_EQ(bytes.size(), 2 + 6 * count);
    if (added == 0) continue;
    const std::size_t last = 2 + 6 * (count - 1);  // the newest key of the run is last
    EXPECT_EQ(platform::GetU16(bytes, last), static_cast<std::uint16_t>(added - 1));
    EXPECT_EQ(platform::GetU16(bytes, last + 2), 2);
    EXPECT_EQ(platform::GetU16(bytes, last + 4), 513);
    if (inFile + added > 10000 && added < 10000) {
      // The oldest of the file went: the first kept one is number inFile + added - 10000.
      EXPECT_EQ(platform::GetU16(bytes, 2), static_cast<std::uint16_t>(inFile + added - 10000));
    }
  }
  fs::remove(path);
}

// Saving after every packet writes the same file as one save at the end,
// the ring's overflow included, and each save is on disk at once.
TEST(DupRingTest, SavingInStepsWritesWhatOneSaveWould) {
  const fs::path once = fs::temp_directory_path() / "toss_dups_once.dat";
  const fs::path steps = fs::temp_directory_path() / "toss_dups_steps.dat";
  struct Case { std::size_t inFile, perStep, stepCount; };
  // In the first case 9990 + 3 * 4 passes 10000 at the third step, in the second the fourth step
  // of 3000 does, and the last stays far below the limit.
  for (auto [inFile, perStep, stepCount] : {Case{9990, 4, 5}, {0, 3000, 4}, {5, 1, 3}}) {
    SCOPED_TRACE(inFile);
    for (const fs::path& p : {once, steps}) {
      fs::remove(p);
      DupRing ring;
      ASSERT_TRUE(ring.LoadDups(p));
      for (std::size_t i = 0; i < inFile; ++i) (void)ring.IsDup({static_cast<std::uint16_t>(i), 1, 513});
      ASSERT_TRUE(ring.SaveDups());
    }
    DupRing a, b;
    ASSERT_TRUE(a.LoadDups(once));
    ASSERT_TRUE(b.LoadDups(steps));
    for (std::size_t step = 0; step < stepCount; ++step) {
      for (std::size_t i = 0; i < perStep; ++i) {
        const DupKey key{static_cast<std::uint16_t>(step * perStep + i), 2, 600};
        EXPECT_FALSE(a.IsDup(key));
        EXPECT_FALSE(b.IsDup(key));
      }
      ASSERT_TRUE(b.SaveProgress());
      // A separate ring reads the file, so the count shows what SaveProgress wrote and not what b
      // holds in memory.
      DupRing reread;
      ASSERT_TRUE(reread.LoadDups(steps));
      EXPECT_EQ(reread.FileKeys(), std::min<std::size_t>(inFile + (step + 1) * perStep, 10000));
      EXPECT_TRUE(b.IsDup({0, 2, 600}));  // saved keys are still found in the run
    }
    ASSERT_TRUE(a.SaveDups());
    ASSERT_TRUE(b.SaveDups());
    EXPECT_EQ(testing::ReadAll(steps), testing::ReadAll(once));
  }
  fs::remove(once);
  fs::remove(steps);
}

// The name block is the same in the three calls, so only 514 against 513 can make the second one
// new; the third shows that adding 514 did not displace 513.
TEST(DupRingTest, TheConferenceIsPartOfTheKey) {
  std::array<std::byte, kNameBlockSize> names{};
  names[0] = std::byte{'x'};
  DupRing ring;
  const fs::path path = fs::temp_directory_path() / "toss_dups_conf_test.dat";
  fs::remove(path);
  ASSERT_TRUE(ring.LoadDups(path));
  EXPECT_FALSE(ring.IsDup(MakeDupKey(names, 513)));
  EXPECT_FALSE(ring.IsDup(MakeDupKey(names, 514)));
  EXPECT_TRUE(ring.IsDup(MakeDupKey(names, 513)));
  fs::remove(path);
}

// The terminal that toss runs on: what it shows, as the pseudo-terminal's
// far side reads it.
class ScreenReader final : public platform::TerminalPeer {
 public:
  bool Connected() override { return true; }
  int InputDescriptor() override { return -1; }
  std::string TakeInput() override { return {}; }
  void ShowOutput(std::string_view bytes) override { shown += bytes; }
  std::string shown;
};

// On a terminal the console shows the phase mark "■" as the user's locale
// wants it, with the line ends as they are; the log keeps the CP437 byte
// FEh whatever the locale.
TEST(ConsoleTest, PhaseMarkIsUtf8OnAUtf8LocaleAndTheLogStaysCp437) {
  struct Locale { std::vector<std::pair<std::string, std::string>> env; std::string shown; };
  // The line ends as toss writes them, CR LF, and the terminal's own output
  // processing then makes the LF a CR LF.
  const std::string utf8 = "■ Tossing...\r\r\n";  // the source is UTF-8
  const std::string cp437 = "■ Tossing...\r\r\n"_cp437;
  // LC_ALL goes before LANG: the second case is UTF-8 although LANG is C. With no locale set the
  // CP437 byte is expected.
  const Locale locales[] = {{{{"LANG", "C.UTF-8"}}, utf8},
                            {{{"LC_ALL", "en_US.utf8"}, {"LANG", "C"}}, utf8},
                            {{{"LANG", "C"}}, cp437},
                            {{}, cp437}};
  for (const Locale& l : locales) {
    SCOPED_TRACE(l.env.empty() ? std::string("no locale") : l.env[0].second);
    testing::TestStore store("console_" + std::to_string(&l - locales));
    platform::TerminalProgram program;
    program.command = {std::string(BBS_BINARY_DIR) + "/bin/toss", {"toss"}};
    program.workDir = store.dir;
    program.environment = l.env;
    program.environment.emplace_back("KVIX", store.dir.string());
    program.environment.emplace_back("PATH", "/usr/bin:/bin");
    ScreenReader screen;
    const platform::TerminalResult r = platform::RunOnTerminal(program, screen);
    ASSERT_EQ(r.end, platform::TerminalEnd::kExited);
    EXPECT_EQ(r.exitCode, 0) << screen.shown;
    EXPECT_NE(screen.shown.find(l.shown), std::string::npos) << screen.shown;
    EXPECT_NE(store.Log().find("■ Tossing...\r\n"_cp437), std::string::npos);
  }
}

// A prefix is enough and case does not count. The empty word begins more than one command, so it
// is ambiguous and not unknown. scan takes no parameter and import four, so the last two cases
// have one too many and one too few.
TEST(CommandTest, PrefixesCaseAndParameterCounts) {
  struct Case { std::vector<std::string> args; std::optional<Command> command; const char* error; };
  const Case cases[] = {
      {{"toss"}, Command::kToss, nullptr},
      {{"T"}, Command::kToss, nullptr},
      {{"sc"}, Command::kScan, nullptr},
      {{"imp", "f", "513", "a", "s"}, Command::kImport, nullptr},
      {{""}, std::nullopt, "Ambiguous command.\r\n\n"},
      {{"x"}, std::nullopt, "Unknown command.\r\n\n"},
      {{"scan", "more"}, std::nullopt, "Wrong number of parameters.\r\n\n"},
      {{"import", "f", "513", "a"}, std::nullopt, "Wrong number of parameters.\r\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const CommandChoice r = SelectCommand(c.args);
    EXPECT_EQ(r.command, c.command);
    if (c.error != nullptr) {
      ASSERT_NE(r.error, nullptr);
      EXPECT_STREQ(r.error, c.error);
    }
  }
}

// 0x5A is 90, written as .90 and cut to .9, with major 0 left out; 0x0A is 10, which becomes .1,
// and revision 2 is the letter b.
TEST(ProgramVersionTest, StampWithoutTrailingZeros) {
  EXPECT_EQ(ProgramVersion(0x5A00), "KVIX .9");
  EXPECT_EQ(ProgramVersion(0x010A02), "KVIX 1.1b");
}

}  // namespace
}  // namespace toss
