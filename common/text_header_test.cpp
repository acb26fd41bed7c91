// The text header pinned at the literal offsets of its layout: every field
// where it belongs, decoding the inverse of encoding, long names cut and
// terminated.
#include "common/text_header.h"

#include <gtest/gtest.h>

namespace common {
namespace {

// Encodes one sample header and checks single bytes against literal offsets, then decodes it whole
// and in halves and compares the structs. The literal numbers matter: a round trip alone would
// still pass if encoder and decoder shared a wrong offset. Sample supplies the common input, and
// At turns a std::byte into an integer that compares and prints plainly.
std::uint8_t At(const TextHeaderBytes& b, std::size_t i) { return static_cast<std::uint8_t>(b[i]); }

// Most multi-byte values have differing bytes, so a swapped byte order shows up: Written
// 0x12345678 must give 0x78 at offset 12 and 0x12 at 15.
TextHeader Sample() {
  TextHeader h;
  h.FidoAddr = {2, 0x00C8, 0x0135, 7};
  h.Arrived = 0x8F000001u;  // after 2038
  h.Written = 0x12345678u;
  h.Gn = 0x0001E240u;
  h.RcvSpillPos = 0x00000A0Au;
  h.RplSpillPos = 0x00000B0Bu;
  h.BodyPos = 0x00C0FFEEu;
  h.TextFlags = kTextHasMsgid | kTextImported;
  h.TextFlags2 = kTextCarried;
  h.FidoAttr = 0x0810;
  h.BodyLength = 0xFFF0;
  h.Author = 0x0203;
  h.ParentAuthor = 0x0105;
  // Counts above five are deliberate: the codec must store the totals as given, not the number of
  // entries in the header.
  h.RcvCount = 7;
  h.RplCount = 12;
  h.MsgidOffset = 0x0123;
  // 0x4201 is conference number 513 with the read bit, 0x8202 is 514 with the copy bit. The codec
  // must keep both flag bits.
  h.Rcv = {0x4201, 0x8202, 3, 4, 0x0300};
  h.Rpl = {0x9000, 2, 3, 4, 0x8765};
  h.Parent = 0x9001;  // index above 32767
  h.TextAka = 3;
  h.AuthorName = "Kalle Anka";
  h.ToName = "Alla";
  h.Subject = "Om kaffe";
  return h;
}

TEST(TextHeaderTest, EveryFieldSitsAtItsOffset) {
  const TextHeaderBytes b = EncodeTextHeader(Sample());
  ASSERT_EQ(b.size(), 231u);
  struct Case { std::size_t offset; std::uint8_t value; };
  const Case cases[] = {
      {0, 2}, {1, 0}, {2, 0xC8}, {4, 0x35}, {5, 0x01}, {6, 7},  // zone net node point
      {8, 0x01}, {11, 0x8F},                                     // Arrived
      {12, 0x78}, {15, 0x12},                                    // Written
      {16, 0x40}, {17, 0xE2}, {18, 0x01},                        // Gn
      {20, 0x0A}, {24, 0x0B},                                    // spill positions
      {28, 0xEE}, {29, 0xFF}, {30, 0xC0}, {31, 0x00},            // BodyPos
      {32, 0x18}, {33, 0x01},                                    // flags
      {34, 0x10}, {35, 0x08},                                    // FidoAttr
      {36, 0xF0}, {37, 0xFF},                                    // BodyLength
      {38, 0x03}, {39, 0x02}, {40, 0x05}, {41, 0x01},            // Author, ParentAuthor
      {42, 7}, {44, 12}, {46, 0x23}, {47, 0x01},
      {48, 0x01}, {49, 0x42}, {50, 0x02}, {51, 0x82}, {57, 0x03},  // Rcv
      {58, 0x00}, {59, 0x90}, {66, 0x65}, {67, 0x87},              // Rpl
      {68, 0x01}, {69, 0x90},                                    // Parent
      {70, 3},
      {71, 'K'}, {80, 'a'}, {81, 0}, {106, 0},                   // AuthorName
      {107, 'A'}, {111, 0}, {142, 0},                            // ToName
      {143, 'O'}, {150, 'e'}, {151, 0}, {230, 0},                // Subject
  };
  for (const Case& c : cases) {
    // Puts the offset in the failure message, since all cases share one EXPECT line.
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(At(b, c.offset), c.value);
  }
}

TEST(TextHeaderTest, DecodeIsTheInverseOfEncode) {
  const TextHeader h = Sample();
  EXPECT_EQ(DecodeTextHeader(EncodeTextHeader(h)), h);
  // A default header covers the "none" markers, which the sample never uses.
  TextHeader none;
  none.Parent = kNoParent;
  const TextHeaderBytes b = EncodeTextHeader(none);
  EXPECT_EQ(At(b, 68), 0xFF);
  EXPECT_EQ(At(b, 69), 0xFF);
  EXPECT_EQ(At(b, 28), 0xFF);  // a fresh header's body is invalid until stored
  EXPECT_EQ(DecodeTextHeader(b).Parent, kNoParent);
}

TEST(TextHeaderTest, FieldsAndStringsDecodeApartIntoAReusedHeader) {
  const TextHeaderBytes b = EncodeTextHeader(Sample());
  TextHeader reused;
  reused.Subject = "kvar";
  // Old links must be overwritten by the field pass, while the old Subject must survive it.
  reused.Rpl = {9, 9, 9, 9, 9};
  DecodeTextHeaderFields(b, reused);
  TextHeader expected = Sample();
  expected.AuthorName.clear();
  expected.ToName.clear();
  expected.Subject = "kvar";  // strings are left as they were
  EXPECT_EQ(reused, expected);
  DecodeTextHeaderStrings(b, reused);
  EXPECT_EQ(reused, Sample());
  // Once both halves come from the same bytes, the header can be written back without changing the
  // record.
  EXPECT_EQ(EncodeTextHeader(reused), b);
}

TEST(TextHeaderTest, LongNamesAreCutAndStayTerminated) {
  TextHeader h;
  h.AuthorName = std::string(50, 'a');
  h.ToName = std::string(50, 'b');
  h.Subject = std::string(100, 's');
  const TextHeaderBytes b = EncodeTextHeader(h);
  // AuthorName starts at 71, so its 35 kept characters end at 105 and the zero sits at 106.
  // Subject keeps 87, from 143 to 229.
  EXPECT_EQ(At(b, 105), 'a');
  EXPECT_EQ(At(b, 106), 0);
  EXPECT_EQ(At(b, 141), 'b');
  EXPECT_EQ(At(b, 142), 0);
  EXPECT_EQ(At(b, 229), 's');
  EXPECT_EQ(At(b, 230), 0);
  const TextHeader d = DecodeTextHeader(b);
  EXPECT_EQ(d.AuthorName.size(), 35u);
  EXPECT_EQ(d.Subject.size(), 87u);
}

}  // namespace
}  // namespace common
