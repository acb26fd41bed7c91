// EMSI sequences and packets: the CRC vectors, lines accepted and refused
// with what the console is told, the user information's fields and the
// server information's escapes.
#include "kvix/fidonet/emsi_sequence.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvix/fidonet/emsi_packets.h"

namespace kvix::fidonet {
namespace {

TEST(EmsiSequenceTest, CrcVectorsAndShortSequences) {
  EXPECT_EQ(EmsiCrc32("abc"), 0xCADBBE3Du);
  EXPECT_EQ(ShortSequence(kEmsiIrq), "**EMSI_IRQ8E08");
  EXPECT_EQ(ShortSequence(kEmsiAck), "**EMSI_ACKA490");
  EXPECT_EQ(ShortSequence(kEmsiNak), "**EMSI_NAKEEC3");
  // The 25 characters are 10 for "**EMSI_ICI", 4 length digits, 3 of data and 8 CRC digits.
  const std::string ici = DataSequence(kEmsiIci, "{a}");
  EXPECT_EQ(ici.substr(0, 17), "**EMSI_ICI0003{a}");
  EXPECT_EQ(ici.size(), 25u);
}

TEST(EmsiSequenceTest, LinesCheckedWithoutEverShowingAPacket) {
  const std::string secret = "{Ada}{}{}{}{}{HEMLIGT}{}{}{}{}{}{}{}";
  const std::string good = DataSequence(kEmsiIci, secret);
  std::string longer = good;
  // Index 20 lies inside the data, which starts at 14, so the declared length stays as it was and
  // no longer fits the line.
  longer.insert(20, "x");  // one more data character than declared
  std::string badCrc = good;
  // Swapping in '1' for '0' and '0' for anything else guarantees a digit that differs from the
  // right one.
  badCrc.back() = badCrc.back() == '0' ? '1' : '0';
  std::string lowerCrc = good;
  // Only the last eight characters, the CRC digits, are lowered; touching the data would change
  // the CRC itself.
  for (std::size_t i = lowerCrc.size() - 8; i < lowerCrc.size(); ++i)
    if (lowerCrc[i] >= 'A' && lowerCrc[i] <= 'F') lowerCrc[i] = static_cast<char>(lowerCrc[i] - 'A' + 'a');
  struct Case {
    std::string line;
    int result;
    std::string report;  // the start of what the console is told
  };
  // An empty report means that the console must stay silent, as it does even for the unknown type
  // XYZ. The line with one digit too many has 15 characters and is shown whole, while the "hello"
  // line is cut after 16, before its secret word.
  const std::vector<Case> cases = {
      {good, kEmsiIci, ""},
      {lowerCrc, kEmsiIci, ""},
      {"**EMSI_ACKA490", kEmsiAck, ""},
      {"**EMSI_ACKa490", kEmsiAck, ""},
      {"**EMSI_IIR61E2", kEmsiIir, ""},
      {"**EMSI_ACKA491", kEmsiDamaged, "% CRC-error 'A491' : 'A490'"},
      {longer, kEmsiDamaged, "% Len error\r\n"},
      {badCrc, kEmsiDamaged, "% CRC-error '"},
      {"**EMSI_XYZ1234", kEmsiNotEmsi, ""},
      {"**EMSI_ACKA4900", kEmsiNotEmsi, "% Not an EMSI-string '**EMSI_ACKA4900'"},
      {"hello there, my word is {HEMLIGT}", kEmsiNotEmsi, "% Not an EMSI-string 'hello there, my ...'"},
  };
  for (const Case& c : cases) {
    std::string console;
    EXPECT_EQ(ParseEmsi(c.line, [&](const std::string& t) { console += t; }), c.result) << c.line;
    EXPECT_EQ(console.substr(0, c.report.size()), c.report) << c.line;
    // Comparing an empty prefix always succeeds, so silence needs a check of its own.
    if (c.report.empty()) {
      EXPECT_EQ(console, "") << c.line;
    }
    // Checked for every case, since the comparison above sees only the start of a report.
    EXPECT_EQ(console.find("HEMLIGT"), std::string::npos) << console;
  }
  // The backslash and the quote are printable but escaped too, so an escape cannot be confused
  // with typed text, nor a typed quote with the one that closes the report.
  EXPECT_EQ(SafePrefix("a\nb\\c'"), "a\\0Ab\\5Cc\\27");
}

TEST(EmsiPacketsTest, UserInformationFields) {
  // Thirteen fields: "}}" stands for one brace, "\41" for 'A', and the blanks around the name are
  // trimmed.
  const std::string fields = "{ Zuv}}s BBS }{Fantomen}{Sk\\41ne}{}{046-12345}{HeMLiG}{}{}{}{}{}{Term,1.0}{}";
  std::string console;
  IemsiUser u = ParseIci(fields, nullptr, [&](const std::string& t) { console += t; });
  EXPECT_TRUE(u.complete);
  EXPECT_EQ(u.name, "Zuv}s BBS");
  EXPECT_EQ(u.alias, "Fantomen");
  EXPECT_EQ(u.telephone, "046-12345");
  EXPECT_EQ(u.password, "hemlig");
  EXPECT_NE(console.find("Location: SkAne\r\n  "), std::string::npos) << console;
  EXPECT_NE(console.find("Software: Term,1.0\r\n  User info OK\r\n"), std::string::npos) << console;
  EXPECT_EQ(console.find("HeMLiG"), std::string::npos);
  EXPECT_EQ(console.find("hemlig"), std::string::npos);

  // Pins the limits: 40 characters of name are cut to 35, and the password to 8 in lower case.
  u = ParseIci("{" + std::string(40, 'N') + "}{}{}{}{}{PASSWORD12}{}{}{}{}{}{}{}", nullptr, nullptr);
  EXPECT_EQ(u.name, std::string(35, 'N'));
  EXPECT_EQ(u.password, "password");

  console.clear();
  // A single "{" inside a field is an error. The name read before it is kept, the broken alias
  // stays empty.
  u = ParseIci("{Ada}{A{l}ias}", nullptr, [&](const std::string& t) { console += t; });
  EXPECT_FALSE(u.complete);
  EXPECT_EQ(u.name, "Ada");
  EXPECT_EQ(u.alias, "");
  EXPECT_NE(console.find("Error in user info\r\n"), std::string::npos);
  // Well formed but short of thirteen fields, which also counts as incomplete.
  EXPECT_FALSE(ParseIci("{Ada}{}{}", nullptr, nullptr).complete);

  // Bytes the caller's set does not accept are dropped.
  u = ParseIci("{A\\01da}{}{}{}{}{}{}{}{}{}{}{}{}", [](std::uint8_t c) { return c < 32 ? std::uint8_t{0} : c; },
               nullptr);
  // "\01" is decoded first and then refused by the set as byte 1, which leaves "Ada".
  EXPECT_EQ(u.name, "Ada");
}

TEST(EmsiPacketsTest, ServerInformationEscapesTheBoardsNames) {
  EXPECT_EQ(EscapeEmsiField("Zuv{s} \\BBS\x01"), "Zuv{{s}} \\\\BBS\\01");
  // Braces within a name are doubled, those around a field are not; the time goes out as eight
  // hexadecimal digits in lower case.
  EXPECT_EQ(ServerInfo("Kvix {BBS}", "Linux", "Sys\\op", 0x1234abcd),
            "{KVIX,0.90}{Kvix {{BBS}}}{Linux}{Sys\\\\op}{1234abcd}{}{}{}");
}

}  // namespace
}  // namespace kvix::fidonet
