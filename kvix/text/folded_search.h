// kvix/text/folded_search.h: finding a text inside another without regard
// to case, through the installation's case table (text_case.h): both sides
// compare by their LowerTable forms, so the Swedish letters fold as the
// table says.
//
// The text search runs this over every body of the store, so it checks 16
// places at a time for the pattern's first and last characters (each in
// every form that folds to it) and compares in full only where both fit; a
// pattern whose end characters have more than two forms, or of one
// character, is searched place by place.
// Invariant: FoundIn gives the same answer as comparing the folded pattern
// at every place of the folded text; an empty pattern is found everywhere.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kvix::text {

class FoldedSearch {
 public:
  // The case table is read once, here: a searcher made before the table
  // changes keeps the old folding.
  explicit FoldedSearch(std::string_view pattern);
  bool FoundIn(std::string_view text) const;

 private:
  bool MatchesAt(const unsigned char* at) const;
  bool FoundByBlocks(std::string_view text) const;
  bool FoundByPlaces(std::string_view text) const;

  std::array<unsigned char, 256> fold_{};
  std::string pattern_;  // folded
  // The raw forms of the first and last pattern characters, when two cover them.
  std::array<unsigned char, 2> firstForms_{}, lastForms_{};
  bool blocks_ = false;
};

}  // namespace kvix::text
