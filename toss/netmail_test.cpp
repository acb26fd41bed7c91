// Netmail through the real toss program: received netmail delivered to a
// mailbox, answered (bounce, receipt) or parked in the netmail directory;
// the directory's own pass; the scan's export of the board's netmail
// queue. Plus the stored message's layout, the directory's numbering and
// the recipient lookup, on their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/name_table.h"
#include "common/text_header.h"
#include "platform/console/cp437_literal.h"
#include "platform/file/byte_order.h"
#include "toss/find_user.h"
#include "toss/netmail_directory.h"
#include "toss/stored_message.h"
#include "toss/test_store.h"

namespace toss {
namespace {

using testing::Link;
using testing::TestStore;
namespace fs = std::filesystem;
using namespace platform::cp437_literals;

// Low byte first, as packets and the queue store their numbers: 201 becomes C9 00. Bits above the
// sixteenth are lost.
std::string U16(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

std::string Text(const std::vector<std::byte>& b) {
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// A type 2+ packet from 2:201/200 to 2:201/100.
std::string PacketHeader() {
  // 58 bytes is the whole packet header; the first message follows directly, which is also where
  // PackedNetmail below begins to read.
  std::string h(58, '\0');
  const auto put = [&](std::size_t at, unsigned v) { h.replace(at, 2, U16(v)); };
  put(0, 200);
  put(2, 100);
  put(18, 2);
  put(20, 201);
  put(22, 201);
  h[24] = 0x7A;
  // The words at 40 and 44 are the same value with its bytes swapped. That agreement marks the
  // header as type 2+, so the zones further on count.
  put(40, 0x0100);
  put(44, 0x0001);
  put(46, 2);
  put(48, 2);
  return h;
}

// A netmail from Anna Andersson at 2:201/200 to `to` at 2:net/node.
std::string Netmail(const std::string& to, unsigned net, unsigned node, unsigned attribute = 0,
                    const std::string& body = "Hej hej.\r") {
  // The fixed part is seven words, 14 bytes, with node before net and origin before destination;
  // the packer writes the same order. With the 20-byte date it makes the 34 bytes that
  // PackedNetmail skips.
  std::string m = U16(2) + U16(200) + U16(node) + U16(201) + U16(net) + U16(attribute) + U16(0);
  // The date is 19 characters, and the NUL after it fills the 20-byte field exactly. A shorter
  // date would shift the names behind it.
  m += "01 Jan 24  12:00:00";
  m.push_back('\0');
  // The NULs are added as single characters to a std::string. Inside a longer literal they would
  // cut it short.
  m += to + '\0' + "Anna Andersson" + '\0' + "Fraga" + '\0';
  m += "\x01INTL 2:" + std::to_string(net) + "/" + std::to_string(node) + " 2:201/200\r" + body;
  m.push_back('\0');
  return m;
}

// The length is given because the constructor without it would stop at the first NUL and make an
// empty string.
const std::string kEnd("\0\0", 2);

// Replaces the whole of dat/fido.dat, so the link has to be given again here; otherwise setting an
// option would also drop the link the store was made with.
void SetOptions(const TestStore& store, std::vector<common::FidoOption> on) {
  common::FidoSetup setup;
  setup.links = {Link(2, 201, 200)};
  for (common::FidoOption o : on) setup.options[static_cast<std::size_t>(o)] = 1;
  testing::WriteAll(store.dir / "dat/fido.dat", common::EncodeFidoSetup(setup));
}

// Overwrites the name record at byte 36, the second one, as user numbers count from 0. The file
// keeps its length, so user 2 is still found in his place.
void RemoveUserOne(const TestStore& store) {
  auto names = testing::ReadAll(store.dir / "dat/names.dat");
  const auto empty = common::EncodeNameRecord("");
  std::copy(empty.begin(), empty.end(), names.begin() + 36);
  testing::WriteAll(store.dir / "dat/names.dat", names);
}

// Holds a message from either source. One read back from a packet has just the attribute, names,
// subject and text filled in; its addresses and dates stay at their defaults.
struct StoredFile {
  StoredMessageHeader header;
  std::string text;
};

// The stored messages of the store's netmail directory (the system
// directory), by file name.
std::map<std::string, StoredFile> StoredMessages(const TestStore& store) {
  // The map sorts names as text, so "10.MSG" would come before "2.MSG". Number order holds as long
  // as a test stays below ten messages.
  std::map<std::string, StoredFile> out;
  for (const auto& e : fs::directory_iterator(store.dir)) {
    if (e.path().extension() != ".MSG") continue;
    const auto bytes = testing::ReadAll(e.path());
    // The directory pass test puts a five-byte 7.MSG here. Without this check, taking the header's
    // span from it would reach past the end.
    if (bytes.size() < kStoredHeaderSize) continue;
    StoredFile f;
    f.header = DecodeStoredHeader(std::span(bytes).first<kStoredHeaderSize>());
    f.text = Text(bytes).substr(kStoredHeaderSize);
    out[e.path().filename().string()] = f;
  }
  return out;
}

// The netmail in the run's outbound packets (where mail for a link goes
// on), as stored messages for the checks below.
std::vector<StoredFile> PackedNetmail(const TestStore& store) {
  // Reads each file in "out" as a packet, whatever its extension, so it suits runs that leave
  // nothing but packets there.
  std::vector<StoredFile> out;
  for (const auto& e : fs::directory_iterator(store.dir / "out")) {
    const std::string b = Text(testing::ReadAll(e.path()));
    std::size_t at = 58;
    // The size is tested before the byte is read. A message starts with the type word 2 and the
    // packet's terminator with 0, so the loop ends at the terminator.
    while (at + 14 + 20 <= b.size() && b[at] == 2) {
      StoredFile f;
      // Without the unsigned casts a byte such as 0x81 would be sign-extended and set the high
      // bits of the attribute.
      f.header.attribute = static_cast<std::uint16_t>(static_cast<unsigned char>(b[at + 10]) |
                                                      static_cast<unsigned char>(b[at + 11]) << 8);
      at += 14 + 20;
      // Takes the text up to the next NUL and leaves `at` behind it. The calls below must
      // therefore keep the packet's order: to, from, subject, text. After the last one `at` stands
      // on the next message or on the terminator.
      const auto field = [&](std::string& into) {
        const std::size_t end = b.find('\0', at);
        into = b.substr(at, end - at);
        at = end + 1;
      };
      field(f.header.to);
      field(f.header.from);
      field(f.header.subject);
      field(f.text);
      out.push_back(f);
    }
  }
  return out;
}

TEST(StoredMessageTest, HeaderFieldsAtTheirOffsets) {
  StoredMessageHeader h;
  h.from = "Anna";
  h.to = "Sven";
  h.subject = "Hej";
  h.date = "01 Jan 24  12:00:00";
  // No two bytes of the four address words are alike, so a swapped pair of fields or a wrong byte
  // order shows up. The layout is not symmetric: destination node, origin node, then further on
  // origin net, destination net.
  h.destNode = 0x0102;
  h.origNode = 0x0304;
  h.origNet = 0x0506;
  h.destNet = 0x0708;
  h.messageDate = 0x11223344;
  h.writtenDate = 0x55667788;
  h.attribute = 0x0191;
  const StoredHeaderBytes b = EncodeStoredHeader(h);
  EXPECT_EQ(static_cast<char>(b[0]), 'A');
  EXPECT_EQ(static_cast<char>(b[36]), 'S');
  EXPECT_EQ(static_cast<char>(b[72]), 'H');
  EXPECT_EQ(static_cast<char>(b[144]), '0');
  EXPECT_EQ(b[163], std::byte{0});  // the date's NUL fills the field
  EXPECT_EQ(platform::GetU16(b, 166), 0x0102);
  EXPECT_EQ(platform::GetU16(b, 168), 0x0304);
  EXPECT_EQ(platform::GetU16(b, 172), 0x0506);
  EXPECT_EQ(platform::GetU16(b, 174), 0x0708);
  // 0x11223344 is stored lowest byte first, so 0x44 stands at 176 and 0x11 at 179. The written
  // date follows at 180 in the same way.
  EXPECT_EQ(b[176], std::byte{0x44});
  EXPECT_EQ(b[179], std::byte{0x11});
  EXPECT_EQ(b[180], std::byte{0x88});
  EXPECT_EQ(b[186], std::byte{0x91});
  EXPECT_EQ(b[187], std::byte{0x01});
  // Reading back what was just written catches a decoder that disagrees with the encoder, while
  // the offsets above catch both being wrong alike.
  const StoredMessageHeader back = DecodeStoredHeader(b);
  EXPECT_EQ(back.from, "Anna");
  EXPECT_EQ(back.subject, "Hej");
  EXPECT_EQ(back.date, h.date);
  EXPECT_EQ(back.attribute, 0x0191);
  EXPECT_EQ(back.messageDate, 0x11223344u);
}

TEST(NetmailDirectoryTest, NumbersRiseFromTheHighestAndNoFileIsReplaced) {
  const fs::path dir = fs::temp_directory_path() / "toss_netmail_dir_test";
  // The directory has a fixed name in the temporary directory, so files left by a run that failed
  // would otherwise raise the first number.
  fs::remove_all(dir);
  fs::create_directories(dir);
  testing::WriteText(dir / "1.MSG", "one");
  testing::WriteText(dir / "7.msg", "seven");
  // A name that is no number must neither disturb the count nor be dropped from the listing; it
  // comes last in the order checked below.
  testing::WriteText(dir / "notes.MSG", "not a number");
  NetmailDirectory netmail(dir.string() + "/");
  StoredMessageHeader h;
  h.from = "Anna";
  // The highest number is 7, from a file with a lower-case extension, so the extension's case must
  // not matter. The gap from 2 to 6 is not filled.
  EXPECT_EQ(netmail.Write(h, "a").filename(), "8.MSG");
  testing::WriteText(dir / "9.MSG", "the mailer's");  // appears during the run
  // After 8 the next number would be 9, but that file has appeared in the meantime. The write must
  // step on to 10 and leave the other program's message as it was.
  EXPECT_EQ(netmail.Write(h, "b").filename(), "10.MSG");
  EXPECT_EQ(Text(testing::ReadAll(dir / "9.MSG")), "the mailer's");
  // The header plus the one character of "b": no NUL or line end is added to the text.
  EXPECT_EQ(testing::ReadAll(dir / "10.MSG").size(), kStoredHeaderSize + 1);
  std::vector<std::string> order;
  for (const fs::path& p : netmail.Files()) order.push_back(p.filename().string());
  // Sorted by value and not as text, which would put 10.MSG ahead of 7.msg.
  EXPECT_EQ(order, (std::vector<std::string>{"1.MSG", "7.msg", "8.MSG", "9.MSG", "10.MSG", "notes.MSG"}));
  fs::remove_all(dir);
}

TEST(FindUserTest, EqualOrAUniquePrefixThenAliasesThenFoldedNames) {
  std::array<std::uint8_t, 256> lower{};
  // Folds just A to Z and leaves each other code as it is. The names and aliases below are
  // therefore given in lower case already, and an accented letter equals a plain one only through
  // the later folding step.
  for (unsigned c = 0; c < 256; ++c) lower[c] = static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  // The index is the user number. Numbers 0 and 6 are empty and 4 is "(raderad)", and a recipient
  // must not be matched to any of these, even where the text is equal.
  const std::vector<std::string> names = {"",          "sysop sysopsson", "eva ström"_cp437,
                                          "eva berg",  "(raderad)",       "pål andersson"_cp437,
                                          "",          "eva"};
  // "sysop" is an alias of user 2 and also begins the name of user 1, so the case for it fails if
  // aliases are tried too early.
  const std::vector<Alias> aliases = {{7, "kalle anka"}, {2, "sysop"}};
  struct Case { const char* recipient; std::optional<std::uint16_t> user; };
  // The order of the attempts is what these show. "ev" begins users 2, 3 and 7, so it finds
  // nobody; "eva" begins the same three but equals user 7, which settles it. "eva strom" is
  // neither equal to a name nor a prefix or alias until the accents are folded, and then it is
  // user 2.
  const Case cases[] = {
      {"Sysop Sysopsson", 1},
      {"sysop", 1},          // a unique prefix of a user name comes before the alias
      {"Eva", 7},            // equal wins over the prefix of others
      {"eva b", 3},
      {"eva s", 2},
      {"eva strom", 2},      // only by folding
      {"pal", 5},
      {"Kalle Anka  ", 7},   // trailing blanks go
      {"ev", std::nullopt},  // begins three names
      {"(raderad)", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"nobody", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recipient);
    EXPECT_EQ(FindUser(c.recipient, names, aliases, lower), c.user);
  }
}

// One netmail per case, tossed with the case's options; where it ends up.
TEST(NetmailTossTest, ReceivedNetmailIsDeliveredAnsweredOrParked) {
  using O = common::FidoOption;
  struct Case {
    const char* what;
    std::string message;
    std::vector<O> options;
    bool userOne;
    int storedTo;              // mailbox, or -1: nothing stored
    std::vector<const char*> subjects;  // of the stored messages written, in number order
    std::uint16_t attribute = 0;        // of the first one
  };
  // The store's own address is 2:201/100 and its link is 2:201/200, the sender. A bounce or a
  // receipt therefore goes back to a link and is packed in the same run, while mail for 202/5 or
  // for the board itself has no link to go to and stays in the directory. An attribute left at 0
  // is not checked.
  const Case cases[] = {
      {"a local user", Netmail("Sven Svensson", 201, 100), {}, true, 2, {}},
      {"a unique prefix", Netmail("sven", 201, 100), {}, true, 2, {}},
      {"a receipt asked for", Netmail("Sven Svensson", 201, 100, 0x1000), {}, true, 2, {"Receipt"}, 0x2181},
      {"a receipt asked for by FLAGS", Netmail("Sven Svensson", 201, 100, 0, "\x01" "FLAGS RRQ\rHej.\r"), {},
       true, 2, {"Receipt"}, 0x2181},
      {"unknown, bounced", Netmail("Nobody Here", 201, 100), {O::kBounce}, true, 1,
       {"Return of undelivered netmail"}, 0x0181},
      {"unknown, kept for the sysop", Netmail("Nobody Here", 201, 100), {}, true, 1, {}},
      {"unknown on a store without user 1", Netmail("Nobody Here", 201, 100), {}, false, -1, {"Fraga"}},
      {"unknown, bounced, no user 1", Netmail("Nobody Here", 201, 100), {O::kBounce}, false, -1,
       {"Return of undelivered netmail"}, 0x0181},
      {"transit, kept", Netmail("Someone Else", 202, 5), {O::kKeepBad}, true, -1, {"Fraga"}, 0x00A0},
      {"transit, dropped", Netmail("Someone Else", 202, 5), {}, true, -1, {}},
      {"for the sysop, to the directory", Netmail("Sysop Sysopsson", 201, 100), {O::kSysopNetmail}, true,
       -1, {"Fraga"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case's index makes the store name, so that each case has a directory of its own.
    TestStore store("netmail_" + std::to_string(&c - cases), {Link(2, 201, 200)});
    SetOptions(store, c.options);
    // User 1 is where mail for an unknown name ends up. With that record empty there is no mailbox
    // for it, and the message must go to the directory instead of being lost.
    if (!c.userOne) RemoveUserOne(store);
    testing::WriteText(store.dir / "in/00000001.PKT", PacketHeader() + c.message + kEnd);
    ASSERT_EQ(store.Run("toss"), 0) << store.Output();
    // Without a mailbox not even a header may be left in the message base, for instance when the
    // mail was parked or dropped.
    if (c.storedTo < 0) {
      EXPECT_EQ(store.HeaderCount(), 0u) << store.Log();
    } else {
      ASSERT_EQ(store.HeaderCount(), 1u) << store.Log();
      EXPECT_EQ(store.Header(0).Rcv[0], c.storedTo);
      // The header alone is not enough: the text must also be in the mailbox's own list, or its
      // owner would not find it.
      EXPECT_EQ(store.TextList(static_cast<std::uint16_t>(c.storedTo)).size(), 1u);
    }
    // Written to the directory, or, for a link, packed for it at once.
    std::vector<StoredFile> written;
    for (const auto& [name, f] : StoredMessages(store)) written.push_back(f);
    // Must be taken before the packets are added to the list: it tells whether what follows came
    // from packets alone, and so which attributes to expect.
    const bool packed = written.empty();
    for (const StoredFile& f : PackedNetmail(store)) written.push_back(f);
    std::vector<std::string> subjects;
    for (const StoredFile& f : written) subjects.push_back(f.header.subject);
    EXPECT_EQ(subjects, std::vector<std::string>(c.subjects.begin(), c.subjects.end())) << store.Log();
    // Holds for the dropped and bounced cases too. A packet left behind would be tossed again by
    // the next run.
    EXPECT_FALSE(fs::exists(store.dir / "in/00000001.PKT"));
    // front() needs at least one message. Cases that just deliver to a mailbox end here.
    if (written.empty()) continue;
    const StoredFile& f = written.front();
    // The receipt shows the masking: 0x2181 & 0x7413 leaves 0x2001. The bounce's 0x0181 becomes
    // 0x0001. The parked transit message was not packed and keeps its full 0x00A0.
    if (c.attribute != 0) {
      // A packed message carries only the bits a packet may (no local, no kill/sent).
      EXPECT_EQ(f.header.attribute, packed ? (c.attribute & 0x7413) : c.attribute);
    }
    // The bounce turns the addresses round, so INTL names the sender's system first. In the quoted
    // copy the \x01 of the old INTL line appears as "@", so that a reader of kludges does not take
    // it for a second address line.
    if (f.header.subject == "Return of undelivered netmail") {
      EXPECT_EQ(f.header.to, "Anna Andersson");
      EXPECT_EQ(f.header.from, "SysOp");
      EXPECT_NE(f.text.find("\x01INTL 2:201/200 2:201/100\r"), std::string::npos) << f.text;
      EXPECT_NE(f.text.find("Here is a copy of the netmail you sent:\r\rFrom: Anna Andersson (2:201/200.0)\r"
                            "To: Nobody Here (2:201/100.0)\rSubject: Fraga\r\r@INTL"),
                std::string::npos) << f.text;
    }
    // The time in the receipt differs from run to run, so the check covers the fixed text before
    // it and the " UTC." that ends it.
    if (f.header.subject == "Receipt") {
      EXPECT_NE(f.text.find("Message receipt\r===============\r\rTo: Sven Svensson (2:201/100.0)\r"),
                std::string::npos) << f.text;
      EXPECT_NE(f.text.find(" UTC.\r"), std::string::npos);
    }
    // Mail passed on to the directory must keep its writer and its body, and not appear to come
    // from the board.
    if (f.header.subject == "Fraga") {
      EXPECT_EQ(f.header.from, "Anna Andersson");
      EXPECT_NE(f.text.find("Hej"), std::string::npos);
    }
  }
}

// The netmail directory's pass: what the mailer received is stored and
// removed; outgoing mail for a link is packed for it; transit mail for
// others and unknown areas stay.
TEST(NetmailTossTest, TheDirectoryPassStoresReceivedMailAndLeavesTheRest) {
  // Two links are set up so that the echomail of 5.MSG would have somewhere to go if the pass sent
  // it on.
  TestStore store("netmail_dir", {Link(2, 201, 200), Link(2, 201, 300)});
  struct File {
    const char* name;
    std::string from, to;
    std::uint16_t destNet, destNode, attribute;
    std::string text;
    bool stays;
  };
  const File files[] = {
      {"1.MSG", "Anna Andersson", "Sven Svensson", 201, 100, 0x0001, "Till dig.\r", false},
      {"2.MSG", "Sven Svensson", "Anna Andersson", 201, 200, 0x0181, "Ut.\r", false},    // outgoing: packed
      {"3.MSG", "Anna Andersson", "Someone", 202, 5, 0x0000, "Vidare.\r", true},       // transit
      {"4.MSG", "ARCmail", "Sysop", 201, 100, 0x0010, "x\r", true},                    // not ours
      {"5.MSG", "Anna Andersson", "All", 201, 100, 0x0000, "AREA:SWE.TEST\rEko.\r", false},
      {"6.MSG", "Anna Andersson", "All", 201, 100, 0x0000, "AREA:NO.SUCH\rOkänt.\r", true},
  };
  for (const File& f : files) {
    // The texts carry no INTL line, so the route comes from the header's net and node and the zone
    // of the board's first address. That makes 2.MSG a message for 2:201/200, which is a link, and
    // 3.MSG one for 2:202/5, which is not.
    StoredMessageHeader h;
    h.from = f.from;
    h.to = f.to;
    h.subject = "Test";
    h.date = "01 Jan 24  12:00:00";
    h.origNet = 201;
    h.origNode = 200;
    h.destNet = f.destNet;
    h.destNode = f.destNode;
    h.attribute = f.attribute;
    const StoredHeaderBytes b = EncodeStoredHeader(h);
    testing::WriteText(store.dir / f.name,
                       std::string(reinterpret_cast<const char*>(b.data()), b.size()) + f.text);
  }
  // Five bytes cannot hold a header. The file must be reported and left alone, and the messages
  // with lower numbers must still be handled.
  testing::WriteText(store.dir / "7.MSG", "short");
  ASSERT_EQ(store.Run("toss"), 0) << store.Output();
  for (const File& f : files) EXPECT_EQ(fs::exists(store.dir / f.name), f.stays) << f.name;
  EXPECT_TRUE(fs::exists(store.dir / "7.MSG"));
  EXPECT_NE(store.Log().find("Could not read message header."), std::string::npos);
  // Two of the seven files are stored: 1.MSG in mailbox 2 and the echomail of 5.MSG in list 513.
  // The echomail of the unknown area adds nothing.
  ASSERT_EQ(store.HeaderCount(), 2u) << store.Log();
  EXPECT_EQ(store.TextList(2).size(), 1u);
  EXPECT_EQ(store.TextList(513).size(), 1u);
  // The outgoing one went into the link's packet; the echomail is never
  // sent on from the directory.
  const std::vector<StoredFile> sent = PackedNetmail(store);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].header.to, "Anna Andersson");
  EXPECT_EQ(sent[0].text, "Ut.\r");
}

// The board's netmail queue: each live netmail text becomes a stored message
// with its addresses, MSGID and reply link; the queue goes.
TEST(NetmailTossTest, TheScanWritesTheQueuedNetmailAndRemovesTheQueue) {
  TestStore store("netmail_export", {Link(2, 201, 200)});
  testing::WriteText(store.dir / "brev.txt", "Hej Anna.\n");
  // Imports the three texts to get valid text and header records, numbered 0 to 2. The loop after
  // it then changes the headers in place.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(store.Run("import brev.txt 2 'Sven Svensson' 'Brev " + std::to_string(i) + "'"), 0);
  // Made netmail as the board makes it: flag, destination, recipient.
  auto headers = testing::ReadAll(store.dir / "dat/msghdr.dat");
  for (std::size_t i = 0; i < 3; ++i) {
    common::TextHeader h = store.Header(i);
    h.TextFlags = static_cast<std::uint8_t>((h.TextFlags | common::kTextNetmail) & ~common::kTextImported);
    // The destination is in net 202, which is no link, so the exported messages stay in the
    // directory to be looked at. The point number is given to the second text alone, for the TOPT
    // line.
    h.FidoAddr = {2, 202, 7, i == 1 ? std::uint16_t{3} : std::uint16_t{0}};
    h.ToName = "Anna Andersson";
    // Makes the second text a comment to text 0, so its REPLY line must repeat the MSGID of the
    // first.
    if (i == 1) h.Parent = 0;
    // The third is named in the queue but deleted since it was written, so the scan has to pass it
    // over.
    if (i == 2) h.TextFlags |= common::kTextDeleted;
    const auto b = common::EncodeTextHeader(h);
    // A header record is 231 bytes, so that of text 2 starts at byte 462. The changes gather in
    // this copy and reach the disk in one write after the loop.
    std::copy(b.begin(), b.end(), headers.begin() + static_cast<std::ptrdiff_t>(i * 231));
  }
  testing::WriteAll(store.dir / "dat/msghdr.dat", headers);
  testing::WriteText(store.dir / "dat/netmail.dat", U16(0) + U16(1) + U16(2));
  ASSERT_EQ(store.Run("scan"), 0) << store.Output();
  EXPECT_FALSE(fs::exists(store.dir / "dat/netmail.dat"));
  const auto written = StoredMessages(store);
  ASSERT_EQ(written.size(), 2u) << store.Log();
  // The directory held no messages before, so the numbers start at 1 and follow the queue's order.
  const StoredFile& first = written.at("1.MSG");
  const StoredFile& second = written.at("2.MSG");
  EXPECT_EQ(first.header.from, "Sven Svensson");
  EXPECT_EQ(first.header.to, "Anna Andersson");
  EXPECT_EQ(first.header.subject, "Brev 0");
  // The mask leaves other bits free. What matters is that private, local and kill/sent are set, as
  // mail the board sends needs them.
  EXPECT_EQ(first.header.attribute & 0x0181, 0x0181);
  EXPECT_EQ(first.header.destNet, 202);
  EXPECT_EQ(first.header.destNode, 7);
  // The serial in MSGID is the text's Gn in eight lower-case hex digits. It is read from the
  // store, as its value is not known beforehand.
  const std::string gn0 = [&] {
    char s[16];
    std::snprintf(s, sizeof s, "%08x", store.Header(0).Gn);
    return std::string(s);
  }();
  // rfind from position 0 can match at the very start and nowhere else, so INTL must be the first
  // line.
  EXPECT_EQ(first.text.rfind("\x01INTL 2:202/7 2:201/100\r", 0), 0u) << first.text;
  EXPECT_NE(first.text.find("\x01MSGID: 2:201/100 " + gn0 + "\r"), std::string::npos) << first.text;
  EXPECT_NE(first.text.find("Hej Anna."), std::string::npos);
  // The point has no room in INTL, which ends at the node, so it travels in a TOPT line of its
  // own.
  EXPECT_NE(second.text.find("\x01TOPT 3\r"), std::string::npos) << second.text;
  EXPECT_NE(second.text.find("\x01REPLY: 2:201/100 " + gn0 + "\r"), std::string::npos) << second.text;
  EXPECT_NE(store.Log().find("Netmail: 2"), std::string::npos) << store.Log();
}

// A queued file attach goes out only while every file it names is a regular
// file of the attach directory; one whose names lead elsewhere by now is
// logged and stays in the store unsent, and the queue still goes.
TEST(NetmailTossTest, TheScanExportsAFileAttachOnlyWhileItsFilesAreInTheAttachDirectory) {
  TestStore store("netmail_attach", {Link(2, 201, 200)});
  fs::create_directories(store.dir / "files/attach");
  testing::WriteText(store.dir / "files/attach/NEWS.ZIP", "PK");
  testing::WriteText(store.dir / "secret.txt", "secret");
  // The name of the link lies inside the attach directory while the file it leads to does not. A
  // check of the path's text alone would let it through.
  fs::create_symlink(store.dir / "secret.txt", store.dir / "files/attach/LINK.ZIP");
  // Index 0 is the one that may go. The others leave the directory by a relative path, by an
  // absolute path and through the symbolic link.
  const std::string subjects[] = {"files/attach/NEWS.ZIP", "../x",
                                  (store.dir / "secret.txt").string(), "files/attach/LINK.ZIP"};
  testing::WriteText(store.dir / "brev.txt", "Filen kommer.\n");
  for (std::size_t i = 0; i < std::size(subjects); ++i)
    ASSERT_EQ(store.Run("import brev.txt 2 'Sven Svensson' 'Fil'"), 0) << store.Output();
  auto headers = testing::ReadAll(store.dir / "dat/msghdr.dat");
  std::string queue;
  for (std::size_t i = 0; i < std::size(subjects); ++i) {
    common::TextHeader h = store.Header(i);
    h.TextFlags = static_cast<std::uint8_t>((h.TextFlags | common::kTextNetmail) & ~common::kTextImported);
    h.FidoAddr = {2, 202, 7, 0};
    h.FidoAttr = kAttrFileAttached;
    h.ToName = "Anna Andersson";
    // The subject of an attach is the list of files, so it replaces the "Fil" of the import.
    // Setting it in the header stands for names that were in order when written and have changed
    // their meaning since.
    h.Subject = subjects[i];
    const auto b = common::EncodeTextHeader(h);
    std::copy(b.begin(), b.end(), headers.begin() + static_cast<std::ptrdiff_t>(i * 231));
    queue += U16(static_cast<unsigned>(i));
  }
  testing::WriteAll(store.dir / "dat/msghdr.dat", headers);
  testing::WriteText(store.dir / "dat/netmail.dat", queue);
  ASSERT_EQ(store.Run("scan"), 0) << store.Output();

  // A refused attach must not keep the queue alive, or the next scan would export the good text a
  // second time.
  EXPECT_FALSE(fs::exists(store.dir / "dat/netmail.dat"));
  const auto written = StoredMessages(store);
  ASSERT_EQ(written.size(), 1u) << store.Log();
  const StoredFile& sent = written.begin()->second;
  EXPECT_EQ(sent.header.subject, "files/attach/NEWS.ZIP");
  EXPECT_EQ(sent.header.attribute & kAttrFileAttached, kAttrFileAttached);
  // Starts at 1 to leave out the attach that was exported. The number in the log line is the
  // text's index, by which the refused text can be found in the store.
  for (std::size_t i = 1; i < std::size(subjects); ++i)
    EXPECT_NE(store.Log().find("%%% File attach (" + std::to_string(i) + ") names '" + subjects[i] +
                               "', not a file of the attach directory; not exported.\r\n"),
              std::string::npos)
        << store.Log();
  // The blank after the 1 keeps counts such as 10 from matching.
  EXPECT_NE(store.Log().find("Netmail: 1 "), std::string::npos) << store.Log();
  EXPECT_EQ(store.HeaderCount(), std::size(subjects)) << "the refused texts stay in the store";
}

// Crash netmail for a link goes into its crash packet, which the next crash
// message continues; a busy flag keeps it in the directory for a later run.
TEST(NetmailTossTest, CrashNetmailGoesIntoTheLinksCrashPacket) {
  TestStore store("netmail_crash", {Link(2, 201, 200)});
  const auto writeCrash = [&](const char* name, const char* text) {
    StoredMessageHeader h;
    h.from = "Sven Svensson";
    h.to = "Anna Andersson";
    h.subject = "Bradskande";
    h.date = "01 Jan 24  12:00:00";
    h.origNet = 201;
    h.origNode = 100;
    h.destNet = 201;
    h.destNode = 200;
    // Kill/sent makes the file disappear once it is packed, so its absence after a scan shows that
    // the crash packet took it.
    h.attribute = kAttrPrivate | kAttrCrash | kAttrKillSent | kAttrLocal;
    const StoredHeaderBytes b = EncodeStoredHeader(h);
    testing::WriteText(store.dir / name, std::string(reinterpret_cast<const char*>(b.data()), b.size()) +
                                             "\x01INTL 2:201/200 2:201/100\r" + text);
  };
  const fs::path cut = store.dir / "out/00c900c8.cut";
  writeCrash("1.MSG", "Forsta.\r");
  ASSERT_EQ(store.Run("scan"), 0) << store.Output();
  EXPECT_FALSE(fs::exists(store.dir / "1.MSG"));
  writeCrash("2.MSG", "Andra.\r");
  // The second scan finds the packet of the first and must continue it. Starting afresh would lose
  // "Forsta.", which by then exists nowhere else.
  ASSERT_EQ(store.Run("scan"), 0) << store.Output();
  EXPECT_FALSE(fs::exists(store.dir / "2.MSG"));
  const std::string packet = Text(testing::ReadAll(cut));
  // 58 bytes of header and 2 of terminator are a packet without messages, so more than 60 means
  // that something was added.
  ASSERT_GT(packet.size(), 60u);
  EXPECT_EQ(packet.substr(packet.size() - 2), std::string(2, '\0'));
  const std::size_t first = packet.find("Forsta.\r"), second = packet.find("Andra.\r");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  // "Forsta." and its line end are 8 characters; then come the NUL that ends the text and the 02
  // 00 of the next message. Had the old terminator stayed in between, a reader would stop there
  // and miss the second message.
  EXPECT_EQ(packet.substr(first + 8, 3), std::string("\0\x02\0", 3));  // the next message follows at once
  // "Andra." and its line end are 7 characters, and the NUL and the two terminator bytes make the
  // other 3. A larger file would have something behind the terminator.
  EXPECT_EQ(packet.size(), second + 7 + 3);  // one NUL, one terminator
  // A bundled packet here would mean that the message goes to the link twice.
  EXPECT_TRUE(std::none_of(fs::directory_iterator(store.dir / "out"), fs::directory_iterator(),
                           [](const fs::directory_entry& e) { return e.path().extension() == ".PKT"; }));

  // The flag file stands for a mailer at work on the link. Taking the flag must then fail, and no
  // other program's flag may be overridden.
  testing::WriteText(store.dir / "out/00c900c8.bsy", "");
  writeCrash("3.MSG", "Tredje.\r");
  ASSERT_EQ(store.Run("scan"), 0) << store.Output();
  EXPECT_TRUE(fs::exists(store.dir / "3.MSG"));
  // Compared byte for byte, as the mailer may be reading the packet while the flag is up.
  EXPECT_EQ(Text(testing::ReadAll(cut)), packet);
}

}  // namespace
}  // namespace toss
