// kvix/text/folded_search.cpp: the block test uses the compiler's vector
// types, which become the machine's vector instructions where it has them
// and plain code where it does not.
#include "kvix/text/folded_search.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "kvix/text/text_case.h"

namespace kvix::text {
namespace {

// Prepares a folded pattern once, then answers whether texts contain it. The constructor fills the
// folding table and decides whether the end characters suit the vector search; FoundIn reads that
// decision and picks a path. FoundByBlocks narrows the places down to candidates, which MatchesAt
// confirms, and hands the last stretch to FoundByPlaces. Searching changes no member, so one
// searcher serves many texts.
constexpr std::size_t kBlock = 16;
using Bytes16 = unsigned char __attribute__((vector_size(kBlock)));

Bytes16 Load(const unsigned char* at) {
  Bytes16 v;
  std::memcpy(&v, at, kBlock);
  return v;
}

Bytes16 Splat(unsigned char c) {
  Bytes16 v;
  for (std::size_t i = 0; i < kBlock; ++i) v[i] = c;
  return v;
}

}  // namespace

FoldedSearch::FoldedSearch(std::string_view pattern) {
  for (int c = 0; c < 256; ++c) fold_[static_cast<std::size_t>(c)] = ToLowerChar(static_cast<unsigned char>(c));
  // The cast keeps a Swedish letter, negative where char is signed, from becoming a huge index.
  for (char c : pattern) pattern_.push_back(static_cast<char>(fold_[static_cast<unsigned char>(c)]));
  if (pattern_.size() < 2) return;
  // Inverts the folding table for one character. A character with a single form fills both slots
  // with it, so the block test can compare against two values without a special case.
  const auto forms = [this](unsigned char folded, std::array<unsigned char, 2>& out) {
    std::vector<unsigned char> found;
    for (int c = 0; c < 256; ++c)
      if (fold_[static_cast<std::size_t>(c)] == folded) found.push_back(static_cast<unsigned char>(c));
    if (found.empty() || found.size() > 2) return false;
    out = {found.front(), found.back()};
    return true;
  };
  blocks_ = forms(static_cast<unsigned char>(pattern_.front()), firstForms_) &&
            forms(static_cast<unsigned char>(pattern_.back()), lastForms_);
}

bool FoldedSearch::MatchesAt(const unsigned char* at) const {
  for (std::size_t i = 0; i < pattern_.size(); ++i)
    if (fold_[at[i]] != static_cast<unsigned char>(pattern_[i])) return false;
  return true;
}

bool FoldedSearch::FoundByPlaces(std::string_view text) const {
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t at = 0; at + pattern_.size() <= text.size(); ++at)
    if (MatchesAt(t + at)) return true;
  return false;
}

bool FoldedSearch::FoundByBlocks(std::string_view text) const {
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = pattern_.size();
  const Bytes16 first0 = Splat(firstForms_[0]), first1 = Splat(firstForms_[1]);
  const Bytes16 last0 = Splat(lastForms_[0]), last1 = Splat(lastForms_[1]);
  const auto candidates = [&](std::size_t at) {
    const Bytes16 a = Load(t + at);
    // Byte i here is where the last character would stand if the pattern began at at + i. For "ab"
    // (n = 2) the load starts one byte further on.
    const Bytes16 b = Load(t + at + n - 1);
    return ((a == first0) | (a == first1)) & ((b == last0) | (b == last1));
  };
  // The two 64-bit halves cover exactly 16 bytes; another kBlock needs another reduction here.
  const auto anySet = [](const auto& mask) {
    std::uint64_t halves[2];
    std::memcpy(halves, &mask, sizeof halves);
    return (halves[0] | halves[1]) != 0;
  };
  const auto verify = [&](std::size_t at, const auto& mask) {
    for (std::size_t i = 0; i < kBlock; ++i)
      if (mask[i] && MatchesAt(t + at + i)) return true;
    return false;
  };
  std::size_t at = 0;
  // Four blocks a turn, one test for all four: a hit is rare.
  for (; at + n - 1 + 4 * kBlock <= text.size(); at += 4 * kBlock) {
    const auto m0 = candidates(at), m1 = candidates(at + kBlock), m2 = candidates(at + 2 * kBlock),
               m3 = candidates(at + 3 * kBlock);
    if (!anySet(m0 | m1 | m2 | m3)) continue;
    if (verify(at, m0) || verify(at + kBlock, m1) || verify(at + 2 * kBlock, m2) || verify(at + 3 * kBlock, m3))
      return true;
  }
  // The bound keeps the second load, and MatchesAt from any place in the block, inside the text:
  // with n = 3 and 20 bytes, at = 0 reads up to byte 17, while at = 16 fails and leaves the last 4
  // bytes to the tail.
  for (; at + n - 1 + kBlock <= text.size(); at += kBlock) {
    const auto m = candidates(at);
    if (anySet(m) && verify(at, m)) return true;
  }
  // The tail too short for a whole block.
  return FoundByPlaces(text.substr(at));
}

bool FoldedSearch::FoundIn(std::string_view text) const {
  if (pattern_.empty()) return true;
  if (text.size() < pattern_.size()) return false;
  return blocks_ ? FoundByBlocks(text) : FoundByPlaces(text);
}

}  // namespace kvix::text
