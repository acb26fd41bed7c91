// Read marks moved to the compacted indices: for kept texts in runs shorter
// and longer than the 32 bits moved at a time, aligned and not, the result
// equals moving one bit at a time through the store's own bitmap, and
// nothing beyond the kept texts is marked.
#include "tools/maint_read_marks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "common/read_bitmap.h"

namespace tools {
namespace {

constexpr std::size_t kRecord = 16;  // 128 texts per user
constexpr std::size_t kUsers = 3;
constexpr std::size_t kTail = 3;     // a partial record, copied as it is

std::vector<std::uint16_t> Kept(bool (*keep)(std::uint16_t)) {
  std::vector<std::uint16_t> out;
  for (std::uint16_t i = 0; i < kRecord * 8; ++i)
    if (keep(i)) out.push_back(i);
  return out;
}

TEST(MaintReadMarksTest, EachKeptTextKeepsItsMarkAndNothingElseIsMarked) {
  std::mt19937 random(20261224);
  std::vector<std::byte> bitmaps(kUsers * kRecord + kTail);
  for (std::byte& b : bitmaps) b = std::byte{static_cast<unsigned char>(random())};

  struct Case {
    const char* what;
    bool (*keep)(std::uint16_t);
  };
  const Case cases[] = {
      {"all", [](std::uint16_t) { return true; }},
      {"none", [](std::uint16_t) { return false; }},
      {"all but the first", [](std::uint16_t i) { return i != 0; }},
      {"every other", [](std::uint16_t i) { return i % 2 == 1; }},
      {"runs of 40 between gaps of 3", [](std::uint16_t i) { return i % 43 >= 3; }},
      {"the newer half", [](std::uint16_t i) { return i >= 64; }},
      {"only the last", [](std::uint16_t i) { return i == kRecord * 8 - 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint16_t> kept = Kept(c.keep);
    const std::vector<std::byte> got = CompactReadMarks(bitmaps, kRecord, kept);
    ASSERT_EQ(got.size(), bitmaps.size());
    for (std::size_t u = 0; u < kUsers; ++u) {
      common::ReadBitmap before(kRecord), want(kRecord);
      std::copy_n(bitmaps.begin() + static_cast<std::ptrdiff_t>(u * kRecord), kRecord, before.Bytes().begin());
      for (std::size_t j = 0; j < kept.size(); ++j)
        if (before.IsRead(kept[j])) want.SetRead(static_cast<std::uint32_t>(j));
      const std::vector<std::byte> wantBytes(want.Bytes().begin(), want.Bytes().end());
      const std::vector<std::byte> gotBytes(got.begin() + static_cast<std::ptrdiff_t>(u * kRecord),
                                            got.begin() + static_cast<std::ptrdiff_t>((u + 1) * kRecord));
      EXPECT_EQ(gotBytes, wantBytes) << "user record " << u;
    }
    EXPECT_TRUE(std::equal(got.end() - kTail, got.end(), bitmaps.end() - kTail));
  }
}

}  // namespace
}  // namespace tools
