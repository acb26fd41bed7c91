// benchmarks/maint/maint_bench_store.cpp: builds the store the maintenance
// benchmark measures, through the store's own routines: GIT capacity 65 528
// filled, 500 users, 200 conferences that keep texts 30 days, bodies of
// about 1.6 kB (about 100 MB in all), the older half of the texts past their
// lifetime, every fifth text a comment, each user having read about a third
// of the texts and marked a few.
//   maint_bench_store DIR NOW   (NOW in seconds since 1970)
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tools/maint_test_store.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: maint_bench_store DIR NOW\n");
    return 2;
  }
  constexpr std::uint16_t kCapacity = 65528;
  constexpr std::uint16_t kUsers = 500;
  constexpr std::uint16_t kConfs = 200;
  const auto now = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  tools::maint_test::MaintTestStore s(argv[1], kCapacity, now);
  for (std::uint16_t u = 1; u <= kUsers; ++u) s.AddUser(u, "Bench User " + std::to_string(u));
  for (std::uint16_t c = 0; c < kConfs; ++c) s.AddConference(513 + c, "Bench " + std::to_string(c), 30, 0);
  std::mt19937 random(20261224);
  std::string line = "Det har ar en rad i en text som fyller ut kroppen till ungefar sexton hundra byte.\r";
  std::string body;
  while (body.size() < 1600) body += line;
  for (std::uint32_t k = 0; k < kCapacity; ++k) {
    const std::uint16_t conf = static_cast<std::uint16_t>(513 + random() % kConfs);
    const double daysAgo = k < kCapacity / 2 ? 100.0 - 60.0 * k / kCapacity : 29.0 - 29.0 * k / kCapacity;
    const std::uint16_t parent = k > 10 && k % 5 == 0 ? static_cast<std::uint16_t>(k - 1 - random() % 10) : common::kNoParent;
    body[0] = static_cast<char>('A' + k % 26);
    s.Write(0, {conf}, daysAgo, body, parent);
  }
  for (std::uint16_t u = 1; u <= kUsers; ++u) {
    for (std::uint32_t k = 0; k < kCapacity; ++k)
      if (random() % 3 == 0) s.MarkRead(u, static_cast<std::uint16_t>(k));
    for (int m = 0; m < 5; ++m) s.Mark(u, static_cast<std::uint16_t>(random() % kCapacity));
  }
  s.Finish();
  return 0;
}
