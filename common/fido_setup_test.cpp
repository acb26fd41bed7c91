// Tests of the "dat/fido.dat" codec: literal offsets, carried bytes, errors.
#include "common/fido_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace common {
namespace {

// Encodes one known setup and checks the bytes at literal offsets, so a layout change fails here
// even when encoder and decoder still agree with each other. The fixture with two links and one
// archiver feeds the offset, round-trip, truncation and optional-byte tests. The last test writes
// a real file to the temporary directory and removes it. At reads through at(), so an offset past
// the end throws instead of reading stray memory.
int At(const std::vector<std::byte>& b, std::size_t i) { return static_cast<int>(b.at(i)); }

// The second link's net has two different bytes, so a swapped byte order would show in the offset
// test.
FidoSetup TwoLinksOneArchiver() {
  FidoSetup s;
  FidoLink a;
  a.raw[22] = std::byte{0x5A};  // a byte only the setup program knows
  a.raw[89] = std::byte{0x77};
  a.address = {2, 201, 100, 5};
  a.Password = "SECRET12";      // all eight characters, so no NUL in the field
  a.ArchiverIndex = 1;
  a.Fakenet = 31000;
  FidoLink b;
  b.address = {2, 0x1234, 0x0102, 0};
  s.links = {a, b};
  s.archivers.push_back({-2, "ZIP", "504b", "zip -j %a %f", "unzip -o %a"});
  s.options = {0, 1, 0, 1, 9, 8, 1};
  return s;
}

TEST(FidoSetupTest, FieldsAtTheirOffsets) {
  const std::vector<std::byte> f = EncodeFidoSetup(TwoLinksOneArchiver());
  // The sum is 398: signature, link count, two 90-byte links, archiver count, one 201-byte
  // archiver and seven options.
  ASSERT_EQ(f.size(), 6u + 2 + 180 + 2 + 201 + 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.data()), 6), std::string("FDAT1\0", 6));
  EXPECT_EQ(At(f, 6), 2);                               // link count
  EXPECT_EQ(At(f, 8), 2);                               // zone
  EXPECT_EQ(At(f, 10), 201);                            // net low byte
  EXPECT_EQ(At(f, 12), 100);                            // node
  EXPECT_EQ(At(f, 14), 5);                              // point
  EXPECT_EQ(At(f, 20), 'S');                            // password at 12 of the record
  EXPECT_EQ(At(f, 27), '2');
  EXPECT_EQ(At(f, 28), 0);
  EXPECT_EQ(At(f, 29), 1);                              // archiver index at 21
  EXPECT_EQ(At(f, 30), 0x5A);                           // carried
  EXPECT_EQ(At(f, 31), 31000 & 0xFF);                   // fakenet at 23
  EXPECT_EQ(At(f, 32), 31000 >> 8);
  EXPECT_EQ(At(f, 97), 0x77);                           // last byte of the record
  EXPECT_EQ(At(f, 98 + 2), 0x34);                       // second link's net
  EXPECT_EQ(At(f, 98 + 3), 0x12);
  EXPECT_EQ(At(f, 188), 1);                             // archiver count at 8 + 90L
  // -2 is stored as a 32-bit two's complement number, low byte first: FE FF FF FF at 190 to 193.
  EXPECT_EQ(At(f, 190), 0xFE);                          // offset -2
  EXPECT_EQ(At(f, 193), 0xFF);
  EXPECT_EQ(At(f, 194), 'Z');                           // name at 4
  EXPECT_EQ(At(f, 208), '5');                           // signature at 18
  EXPECT_EQ(At(f, 229), 'z');                           // pack command at 39
  EXPECT_EQ(At(f, 310), 'u');                           // unpack command at 120
  // The options start behind the archiver, at 190 + 201 = 391.
  EXPECT_EQ(At(f, 391 + 1), 1);                         // keep-bad option
  EXPECT_EQ(At(f, 391 + 6), 1);                         // bounce option
}

TEST(FidoSetupTest, DecodeKeepsEveryByteItDoesNotInterpret) {
  const FidoSetup s = TwoLinksOneArchiver();
  const std::vector<std::byte> f = EncodeFidoSetup(s);
  const FidoDecodeResult r = DecodeFidoSetup(f);
  ASSERT_TRUE(r.setup.has_value());
  // Encoding the decoded setup again compares the carried bytes 22 and 89 of the first link as
  // well as the fields.
  EXPECT_EQ(EncodeFidoSetup(*r.setup), f);
  EXPECT_EQ(r.setup->links[0].Password, "SECRET12");
  EXPECT_TRUE(r.setup->Option(FidoOption::kKeepBad));
  EXPECT_FALSE(r.setup->openInbound);
}

TEST(FidoSetupTest, ShortOrForeignFilesAreRefused) {
  const std::vector<std::byte> good = EncodeFidoSetup(TwoLinksOneArchiver());
  struct Case { std::size_t keep; bool badSignature; };
  // Lengths 0 and 1 count as merely short, but 5 bytes count as a wrong signature. From 7 bytes on
  // the signature is complete and just the data behind it is missing.
  for (auto [keep, badSignature] : {Case{0, false}, {1, false}, {5, true}, {7, false},
                                    {100, false}, {good.size() - 1, false}}) {
    SCOPED_TRACE(keep);
    const FidoDecodeResult r = DecodeFidoSetup(std::span(good).first(keep));
    EXPECT_FALSE(r.setup.has_value());
    EXPECT_EQ(r.badSignature, badSignature);
  }
  std::vector<std::byte> foreign = good;
  // The length stays right, so the changed version digit alone must cause the refusal.
  foreign[4] = std::byte{'2'};
  EXPECT_TRUE(DecodeFidoSetup(foreign).badSignature);
}

TEST(FidoSetupTest, TheOptionalOpenInboundByteFollowsTheOptions) {
  FidoSetup s = TwoLinksOneArchiver();
  s.openInbound = true;
  const std::vector<std::byte> f = EncodeFidoSetup(s);
  ASSERT_EQ(f.size(), 399u);
  EXPECT_EQ(At(f, 398), 1);
  EXPECT_TRUE(DecodeFidoSetup(f).setup->openInbound);
}

TEST(FidoSetupTest, AnEmptySetupFileForANewStore) {
  const auto path = std::filesystem::temp_directory_path() / "fido_setup_test_empty.dat";
  ASSERT_TRUE(WriteEmptyFidoSetup(path));
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // The explicit length keeps the NULs: 6 signature bytes, two zero counts of 2 bytes and 7 zero
  // options make 17.
  EXPECT_EQ(bytes, std::string("FDAT1\0\0\0\0\0\0\0\0\0\0\0\0", 17));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace common
