// Tests that ConvertBody, which passes over words of plain ASCII whole,
// gives what converting byte by byte gives, for every inbound table and
// bodies of every byte value, kludge lines among them.
#include "toss/conversion.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace toss {
namespace {

// The conversion as it is defined: every byte through the table, except
// CR and SOH, and nothing from an SOH up to the CR that ends its line.
std::string ConvertByteByByte(std::string body, const ByteTable& table) {
  bool kludge = false;
  for (char& c : body) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x01) kludge = true;
    if (kludge || byte == '\r' || byte == 0x01) {
      if (byte == '\r') kludge = false;
      continue;
    }
    c = static_cast<char>(table[byte]);
  }
  return body;
}

TEST(ConvertBodyTest, AgreesWithTheByteWalkForEveryTable) {
  struct Case { int mode; bool sevenBit; };
  std::mt19937 random(437);
  for (const Case c : {Case{0, true}, {0, false}, {1, false}, {2, false}}) {
    SCOPED_TRACE(c.mode * 2 + c.sevenBit);
    const ByteTable table = BuildInboundTable(c.mode, c.sevenBit);
    for (int round = 0; round < 300; ++round) {
      std::string body(random() % 300, '\0');
      // Mostly plain ASCII, so whole words are passed over, with now and
      // then any byte at all (SOH and CR included).
      for (char& ch : body)
        ch = static_cast<char>(random() % 8 == 0 ? random() % 256 : 0x20 + random() % 0x5F);
      std::string converted = body;
      ConvertBody(converted, table);
      ASSERT_EQ(converted, ConvertByteByByte(body, table)) << "round " << round;
    }
  }
}

}  // namespace
}  // namespace toss
