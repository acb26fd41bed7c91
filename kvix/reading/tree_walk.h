// kvix/reading/tree_walk.h: the walk over a comment tree or one branch of it,
// behind "hoppa", "återse gren/träd", "lista gren/träd" and "återse första".
//
// The walk is depth first with an explicit stack: a text's comments are
// pushed in the order of its comment list, so they are visited from the last
// to the first, each with its whole subtree.
//
// Invariants (a damaged store included):
//  1. The climb to the root takes at most TextCount steps and stops at a
//     text that comments nothing, at a `Parent` that is gone (the tree is
//     broken) or at a `Parent` that is not older than its comment.
//  2. The stack never holds more than kTreeStackSize entries; comments that
//     do not fit are not visited.
//  3. Every text is visited at most once, so comment lists that form a
//     circle end the walk instead of repeating it.
//  4. Texts that are gone are never fetched and never visited.
//  5. The walk stops when the caller aborts the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/text_header.h"

namespace kvix::reading {

inline constexpr std::size_t kTreeStackSize = 512;

enum class TreeMode : std::uint8_t { kBranch, kTree };

// What the walk hands to its visitor.
struct VisitedText {
  std::uint16_t index = 0;
  const common::TextHeader& header;
  const std::vector<std::uint16_t>& receivers;
  const std::vector<std::uint16_t>& comments;
};

class TreeVisitor {
 public:
  virtual ~TreeVisitor() = default;
  // The climb found a comment whose commented text is gone.
  virtual void Broken() {}
  // True lets the walk go on into the text's comments.
  virtual bool Visit(const VisitedText& text) = 0;
  virtual void Ended() {}
};

// The root of the text's tree (the text itself when it comments nothing);
// -1 when the output was aborted during the climb.
std::int32_t TreeRoot(std::uint16_t index);

// Walks the branch that starts at the text, or the whole tree it is in.
void WalkTree(std::uint16_t index, TreeMode mode, TreeVisitor& visitor);

}  // namespace kvix::reading
