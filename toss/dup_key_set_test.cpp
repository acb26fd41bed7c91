// Tests that the flat key set answers as a standard set does over a long
// run of inserts and erases, through its growth and with keys crowding the
// same slots, so the ring's copies are found exactly as before.
#include "toss/dup_key_set.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>

namespace toss {
namespace {

TEST(DupKeySetTest, AnswersAsAStandardSetThroughInsertsAndErases) {
  std::mt19937_64 random(10000);
  DupKeySet set;
  std::unordered_set<std::uint64_t> reference;
  for (int step = 0; step < 200000; ++step) {
    // A narrow key range: many keys repeat and many share their slots.
    const std::uint64_t key = (random() % 30000) * 0x10001u & ((std::uint64_t{1} << 48) - 1);
    if (random() % 3 == 0) {
      set.Erase(key);
      reference.erase(key);
    } else {
      ASSERT_EQ(set.Insert(key), reference.insert(key).second) << "step " << step;
    }
    ASSERT_EQ(set.Size(), reference.size()) << "step " << step;
  }
  for (std::uint64_t key = 0; key < 30000; ++key) {
    const std::uint64_t k = key * 0x10001u;
    ASSERT_EQ(!set.Insert(k), reference.count(k) == 1) << "key " << k;
  }
}

}  // namespace
}  // namespace toss
