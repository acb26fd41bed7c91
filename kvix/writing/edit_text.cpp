// kvix/writing/edit_text.cpp: the numbered lines of a text being written and
// the raw appending behind quoting, reading files and dumping.
#include "kvix/writing/edit_text.h"

#include <algorithm>
#include <cassert>

namespace kvix::writing {

// Keeps a text as one byte buffer plus a table of line starts whose last entry is the end of the
// buffer, so a line's bytes lie between two neighbouring entries. Line operations change the
// buffer and then shift the starts behind the change by the same amount. Raw appending touches
// only the last line and moves the end entry along with each byte. A text without bytes is the
// table {0, 0}: one empty line.
EditText::EditText() : starts_{0, 0} {}

EditText EditText::FromBody(std::string_view body) {
  EditText t;
  t.text_ = std::string(body.substr(0, kBodyRoom));
  t.starts_ = {0};
  for (std::size_t i = 0; i < t.text_.size(); ++i)
    if (t.text_[i] == kCr && t.starts_.size() < static_cast<std::size_t>(kMaxLines)) t.starts_.push_back(i + 1);
  // "a\rb\r" already has its end in the table, {0, 2, 4}, which is two lines; "a\rb" has {0, 2}
  // and still needs the 3. The size test serves the empty body, whose only start equals its end.
  if (t.starts_.back() != t.text_.size() || t.starts_.size() == 1) t.starts_.push_back(t.text_.size());
  return t;
}

std::string_view EditText::Line(int line) const {
  assert(line >= 1 && line <= Lines() && "a line of the text");
  const std::size_t from = Start(line);
  return std::string_view(text_).substr(from, Start(line + 1) - from);
}

bool EditText::EndsHard(int line) const {
  const std::string_view l = Line(line);
  return l.empty() || l.back() == kCr;
}

void EditText::ShiftFrom(int line, std::ptrdiff_t by) {
  for (std::size_t i = static_cast<std::size_t>(line) - 1; i < starts_.size(); ++i)
    starts_[i] = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(starts_[i]) + by);
}

void EditText::ReplaceLine(int line, std::string_view bytes) {
  const std::size_t from = Start(line);
  const std::size_t old = Start(line + 1) - from;
  text_.replace(from, old, bytes);
  ShiftFrom(line + 1, static_cast<std::ptrdiff_t>(bytes.size()) - static_cast<std::ptrdiff_t>(old));
}

void EditText::OpenLineAfter(int line) {
  const auto at = starts_.begin() + line;
  starts_.insert(at, *at);
}

void EditText::InsertLineBefore(int line, std::string_view bytes) {
  const std::size_t from = Start(line);
  text_.insert(from, bytes);
  starts_.insert(starts_.begin() + (line - 1), from);
  ShiftFrom(line + 1, static_cast<std::ptrdiff_t>(bytes.size()));
}

void EditText::RemoveLine(int line) { RemoveLines(line, line); }

void EditText::RemoveLines(int first, int last) {
  assert(first >= 1 && last >= first && last <= Lines() && "lines of the text");
  const std::size_t from = Start(first);
  const std::size_t length = Start(last + 1) - from;
  text_.erase(from, length);
  starts_.erase(starts_.begin() + first, starts_.begin() + last + 1);
  ShiftFrom(first + 1, -static_cast<std::ptrdiff_t>(length));
  if (starts_.size() < 2) starts_ = {0, 0};  // the text always keeps one line
}

void EditText::KeepLinesUpTo(int line) {
  text_.resize(Start(line + 1));
  starts_.resize(static_cast<std::size_t>(line) + 1);
}

void EditText::ClearFrom(int line) {
  text_.resize(Start(line));
  starts_.resize(static_cast<std::size_t>(line) + 1);
  starts_.back() = text_.size();
}

bool EditText::OpenLastLine() {
  if (Lines() >= kMaxLines) return false;
  starts_.push_back(text_.size());
  return true;
}

void EditText::WrapLastLine(char typed) {
  const std::size_t from = Start(Lines());
  const std::string_view line = std::string_view(text_).substr(from);
  const std::size_t cut = WrapPoint(line, typed);
  // Copied before the resize below, because `line` is a view into text_.
  std::string carried(line.substr(cut));
  carried.push_back(typed);
  text_.resize(from + cut);
  starts_.back() = text_.size();
  if (!OpenLastLine()) return;
  text_ += carried;
  starts_.back() = text_.size();
}

bool EditText::DumpChar(std::uint8_t c) {
  // A call that gets past this adds at most 8 bytes (a TAB), so the text stays under kBodyRoom.
  if (text_.size() > kDumpLimit || Lines() >= kMaxLines) return false;
  const std::size_t column = text_.size() - Start(Lines());
  auto append = [&](char ch) {
    text_.push_back(ch);
    starts_.back() = text_.size();
  };
  if (c == kCr) {
    append(kCr);
    return OpenLastLine();
  }
  if (c == '\t') {
    // From column 2 the stop is 8, six blanks; from column 72 it would be 80 and is held at 75,
    // three blanks.
    const std::size_t stop = std::min<std::size_t>((column / 8 + 1) * 8, kLineWidth);
    for (std::size_t i = column; i < stop; ++i) append(' ');
    return true;
  }
  if (c < 0x20) return true;
  if (column < static_cast<std::size_t>(kLineWidth)) {
    append(static_cast<char>(c));
    return true;
  }
  if (c == ' ') {  // the blank stays as the soft line's 76th byte
    append(' ');
    return OpenLastLine();
  }
  WrapLastLine(static_cast<char>(c));
  return true;
}

void EditText::CloseLastLine() {
  if (Line(Lines()).empty()) return;
  if (text_.size() < kBodyRoom && Lines() < kMaxLines) {
    text_.push_back(kCr);
    starts_.back() = text_.size();
    OpenLastLine();
    return;
  }
  // No room for a CR: the unfinished line loses its bytes but stays as the empty last line.
  text_.resize(Start(Lines()));
  starts_.back() = text_.size();
}

std::size_t WrapPoint(std::string_view line, char typed) {
  std::size_t end = line.size();
  // With "ab.." and a third period typed, the cut must come before "ab"; otherwise the next line
  // would start with a bare period.
  if (IsBreakChar(typed))
    while (end > 0 && IsBreakChar(line[end - 1])) --end;
  // For a 75-character line, indexes 74 down to 55 are looked at.
  const std::size_t reach = end > static_cast<std::size_t>(kWrapReach) ? end - kWrapReach : 0;
  for (std::size_t i = end; i > reach; --i)
    if (IsBreakChar(line[i - 1])) return i;
  return line.size();
}

}  // namespace kvix::writing
