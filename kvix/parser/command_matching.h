// kvix/parser/command_matching.h: which row of a command table a typed line
// names, with every word abbreviated.
//
// Scoring a row for t typed words (at most three are looked at) and a match
// name of m words: each typed word must be a prefix of the match word in its
// place, else 0. t < m scores t + 1, so a longer name outranks a name the
// words match completely ("l" prefers every "lista ..." row to "läsa");
// t == m scores m; t > m makes typed word m + 1 the start of the argument,
// which scores m when the row's argument kind accepts its first word, else 1
// (kinds 1-3: still a candidate, argument handed over) or 0 (kind 0).
//
// Candidates: the rows of the best score go into eight slots, the k-th such
// row (from 0) into slot k mod 8, so with more than eight rows the later ones
// overwrite the earlier ones slot by slot.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "kvix/parser/command_table.h"

namespace kvix::parser {

inline constexpr std::size_t kParseBufferSize = 80;
inline constexpr std::size_t kCandidateSlots = 8;

struct Candidate {
  int row = -1;
  std::size_t argOffset = 0;  // 0 = no argument
};

struct Candidates {
  std::array<Candidate, kCandidateSlots> slots{};
  int bestScore = 0;        // 0 = nothing matched
  std::size_t tied = 0;     // rows that reached the best score
  std::size_t Shown() const { return tied < kCandidateSlots ? tied : kCandidateSlots; }
};

// A typed line as matching sees it: `lowered` is converted from 7-bit
// Swedish and lower-cased, `caseKept` converted only; both have the same
// length, so an offset into one is the same place in the other.
struct TypedLine {
  std::string lowered;
  std::string caseKept;
};

// Trims blanks, cuts at 79 characters and converts as above.
TypedLine PrepareLine(std::string_view line);

// Scores every row of the table up to its end record that `level` may use.
Candidates ScoreCommands(std::string_view lowered, std::span<const CommandRecord> table,
                         std::uint8_t level);

// The argument text of a candidate: the case-kept line from its offset.
std::string ArgumentOf(const TypedLine& line, const Candidate& candidate);

inline constexpr int kNoMatch = -1;
inline constexpr int kGaveUp = -2;

// Row index; kNoMatch when nothing matched (also a line without words);
// kGaveUp when the user answered the ambiguity question with an empty line.
// On success `argument` holds the argument ("" when none); it is left as it
// was when the line had no words.
int MatchCommand(std::string_view line, std::span<const CommandRecord> table, std::uint8_t level,
                 std::string& argument);

}  // namespace kvix::parser
