// kvix/parser/command_matching.cpp: scoring the rows of a command table
// against a typed line and asking which one was meant when several score
// best. Only the first three typed words are judged; the rest is the argument.
#include "kvix/parser/command_matching.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "kvix/parser/ask_reply.h"
#include "kvix/terminal/char_tables.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::parser {

using namespace platform::cp437_literals;

namespace {

// Finds the table row a typed line means. The line is trimmed and kept in a lowered and a
// case-kept form; the lowered one is split into words and scored against each permitted row, and
// the argument is cut from the other by offset. A single best row is returned at once. Several
// lead to a numbered question, whose reply either picks a row or replaces the line and starts the
// scoring again.
inline constexpr std::size_t kMaxTypedWords = 3;

struct Words {
  std::array<std::string_view, kMaxTypedWords> word{};
  std::array<std::size_t, kMaxTypedWords> offset{};
  std::size_t count = 0;
};

// The words are views into the text, which must outlive them. In "lista  kom x" the offsets are 0,
// 7 and 11, as runs of blanks are skipped.
Words SplitWords(std::string_view text) {
  Words w;
  std::size_t p = 0;
  while (w.count < kMaxTypedWords) {
    while (p < text.size() && text[p] == ' ') ++p;
    if (p >= text.size()) break;
    const std::size_t end = std::min(text.find(' ', p), text.size());
    w.word[w.count] = text.substr(p, end - p);
    w.offset[w.count] = p;
    ++w.count;
    p = end;
  }
  return w;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool KindAccepts(std::uint8_t kind, std::string_view firstWord) {
  const char c = firstWord.empty() ? '\0' : firstWord.front();
  switch (kind) {
    case kArgAny: return true;
    case kArgNumber: return IsDigit(c);
    case kArgDigitOrMinus: return IsDigit(c) || c == '-';
    default: return false;
  }
}

struct Score {
  int value = 0;
  std::size_t argOffset = 0;
};

// Against "lista kommandon", "l" scores 2 and so does "l k". "l k foo" has its argument at offset
// 4 and scores 2 if the kind accepts "foo", but 1 for a kind that wants a number. As at most three
// words are typed, only names of one or two words leave room for an argument.
Score ScoreRow(const CommandRecord& row, const Words& typed) {
  std::size_t p = 0;
  std::size_t m = 0;
  const std::string_view name = row.matchName;
  while (p < name.size()) {
    const std::size_t end = std::min(name.find(' ', p), name.size());
    const std::string_view matchWord = name.substr(p, end - p);
    if (m < typed.count && !matchWord.starts_with(typed.word[m])) return {};
    ++m;
    p = end + 1;
  }
  const std::size_t t = typed.count;
  if (t < m) return {static_cast<int>(t + 1), 0};
  if (t == m) return {static_cast<int>(m), 0};
  const std::size_t argOffset = typed.offset[m];
  if (KindAccepts(row.argKind, typed.word[m])) return {static_cast<int>(m), argOffset};
  if (row.argKind == kArgNone) return {};
  return {1, argOffset};
}

// A signed 16-bit decimal at the start of the text, as "%hd" reads it.
std::optional<int> LeadingNumber(std::string_view text) {
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text after the number is ignored, so "3x" reads as 3, while 40000 is out of range and gives no
  // value.
  if (ec != std::errc{} || end == text.data() || value < -32768 || value > 32767) return std::nullopt;
  return value;
}

void ShowTies(const Candidates& c, std::span<const CommandRecord> table) {
  for (std::size_t i = 0; i < c.Shown(); ++i) {
    const auto row = static_cast<std::size_t>(c.slots[i].row);
    terminal::OutPrintf(" %2d) %s\n", static_cast<int>(i + 1), table[row].displayName.c_str());
  }
  if (c.tied > kCandidateSlots) {
    terminal::OutStr("\nFler kommandon matchar men visas inte.");
    terminal::OutNewline();
  }
  terminal::OutNewline();
}

}  // namespace

TypedLine PrepareLine(std::string_view line) {
  std::size_t first = line.find_first_not_of(' ');
  if (first == std::string_view::npos) first = line.size();
  std::string_view trimmed = line.substr(first);
  trimmed = trimmed.substr(0, std::min(trimmed.size(), kParseBufferSize - 1));
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  TypedLine typed{std::string(trimmed), std::string(trimmed)};
  // The conversion comes before lower-casing so that letters typed in 7-bit Swedish are lowered
  // too.
  terminal::SwedishFrom7Bit(typed.caseKept);
  terminal::SwedishFrom7Bit(typed.lowered);
  typed.lowered = terminal::LowerCase(typed.lowered);
  return typed;
}

Candidates ScoreCommands(std::string_view lowered, std::span<const CommandRecord> table,
                         std::uint8_t level) {
  const Words typed = SplitWords(lowered);
  Candidates c;
  if (typed.count == 0) return c;
  // The highest score is 4, from three typed words against a longer name, so indices 0 to 4 are
  // needed.
  std::array<std::size_t, kMaxTypedWords + 2> perScore{};
  const std::span<const CommandRecord> rows = ActiveRows(table);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].level > level) continue;
    const Score s = ScoreRow(rows[i], typed);
    if (s.value == 0 || s.value < c.bestScore) continue;
    c.bestScore = s.value;
    // Each score has its own counter, so a better score starts again at slot 0. After scores 1, 1,
    // 2 slot 0 holds the third row and tied is 1; slot 1 is stale, but Shown() hides it. With ten
    // equal rows, slots 0 and 1 end up with the ninth and tenth.
    const std::size_t k = perScore[static_cast<std::size_t>(s.value)]++;
    c.slots[k % kCandidateSlots] = {static_cast<int>(i), s.argOffset};
    c.tied = perScore[static_cast<std::size_t>(s.value)];
  }
  return c;
}

std::string ArgumentOf(const TypedLine& line, const Candidate& candidate) {
  // Offset 0 can stand for "no argument" because a real argument comes after at least one word of
  // the name.
  if (candidate.argOffset == 0 || candidate.argOffset >= line.caseKept.size()) return {};
  return line.caseKept.substr(candidate.argOffset);
}

int MatchCommand(std::string_view line, std::span<const CommandRecord> table, std::uint8_t level,
                 std::string& argument) {
  TypedLine typed = PrepareLine(line);
  while (true) {
    if (SplitWords(typed.lowered).count == 0) return kNoMatch;
    argument.clear();
    const Candidates c = ScoreCommands(typed.lowered, table, level);
    if (c.bestScore == 0) return kNoMatch;
    if (c.tied == 1) {
      argument = ArgumentOf(typed, c.slots[0]);
      return c.slots[0].row;
    }
    ShowTies(c, table);
    const int shown = static_cast<int>(c.Shown());
    std::string reply;
    while (true) {
      char prompt[96];
      std::snprintf(prompt, sizeof prompt, "Flertydigt. Välj 1-%d eller ge nytt kommando: "_cp437, shown);
      reply = AskReply(prompt, kParseBufferSize - 1, "chrP");
      if (reply.empty()) return kGaveUp;
      terminal::OutNewline();
      if (!IsDigit(reply.front())) break;
      const std::optional<int> n = LeadingNumber(reply);
      if (n && *n >= 1 && *n <= shown) {
        const Candidate& chosen = c.slots[static_cast<std::size_t>(*n - 1)];
        // The argument comes from the line typed before the question, not from the number just
        // entered.
        argument = ArgumentOf(typed, chosen);
        return chosen.row;
      }
    }
    // A leading "!" is dropped before the reply is scored as a new line. If nothing else was
    // typed, the next pass finds no words and returns kNoMatch.
    if (reply.front() == '!') reply.erase(0, 1);
    typed = TypedLine{reply, reply};
    terminal::SwedishFrom7Bit(typed.caseKept);
    terminal::SwedishFrom7Bit(typed.lowered);
    typed.lowered = terminal::LowerCase(typed.lowered);
  }
}

}  // namespace kvix::parser
