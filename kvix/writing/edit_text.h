// kvix/writing/edit_text.h: the body of a text being written, as numbered
// lines in one buffer, and the raw appending that reading a file, a
// quotation or a dump into the text uses.
//
// A line that the writer ended with RETURN ends with CR (a hard end); a line
// ended by word wrap has no CR (a soft end: the paragraph goes on). A soft
// line broken at a blank keeps that blank as its 76th byte.
//
// Invariants between any two calls:
//  1. 1 <= Lines() <= kMaxLines; line i (1-based) is the bytes from Start(i)
//     up to Start(i + 1), and Start(Lines() + 1) == Bytes().size().
//  2. Only a line's own bytes move when it changes; the lines after it keep
//     their content and shift as a whole.
//  3. The text never holds more than kBodyRoom bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvix::writing {

inline constexpr int kLineWidth = 75;        // characters of a line (columns 0-74)
inline constexpr int kMaxLines = 750;
inline constexpr std::size_t kBodyRoom = 30000;
inline constexpr std::size_t kLastLineStartLimit = 29920;  // no growth while the last line starts beyond
inline constexpr std::size_t kDumpLimit = 29924;           // raw appending stops beyond
inline constexpr int kWrapReach = 20;                      // how far back word wrap looks for a break
inline constexpr char kCr = '\r';

// Space, comma, period and hyphen: where a word may be broken off.
constexpr bool IsBreakChar(char c) { return c == ' ' || c == ',' || c == '.' || c == '-'; }

class EditText {
 public:
  EditText();  // one empty line
  // The text of a body whose lines end with CR (lines of any length, as an
  // external editor leaves them); a last line without CR is kept as it is.
  static EditText FromBody(std::string_view body);

  int Lines() const { return static_cast<int>(starts_.size()) - 1; }
  std::size_t Start(int line) const { return starts_[static_cast<std::size_t>(line) - 1]; }
  std::string_view Line(int line) const;  // with its CR, if any
  const std::string& Bytes() const { return text_; }
  bool EndsHard(int line) const;

  // Replaces line's bytes (CR included or not); the caller keeps kBodyRoom.
  void ReplaceLine(int line, std::string_view bytes);
  // An empty line after `line`.
  void OpenLineAfter(int line);
  // A line with these bytes before `line`.
  void InsertLineBefore(int line, std::string_view bytes);
  void RemoveLine(int line);
  void RemoveLines(int first, int last);
  // Lines after `line` are dropped and line `line` becomes the last one.
  void KeepLinesUpTo(int line);
  // Everything from line `line` on is dropped: the text then has line - 1
  // lines and an empty line `line` that raw appending fills.
  void ClearFrom(int line);

  // Raw appending to the last line (the line being filled): CR ends it, TAB
  // fills to the next multiple of 8 (at most column 75), other control bytes
  // are skipped, and a 76th character wraps as typing does. False when the
  // text is full (beyond kDumpLimit or at line kMaxLines); nothing changed then.
  bool DumpChar(std::uint8_t c);
  // A last line left without its CR gets one; one that cannot is dropped.
  void CloseLastLine();

 private:
  void ShiftFrom(int line, std::ptrdiff_t by);
  bool OpenLastLine();
  void WrapLastLine(char typed);

  std::string text_;
  std::vector<std::size_t> starts_;  // Lines() + 1 entries: each line's start and the end
};

// Word wrap: where a line of kLineWidth characters is cut when `typed` is
// typed behind it. Returns the position after the break character (the
// carried word starts there), or line.size() when there is none within reach.
std::size_t WrapPoint(std::string_view line, char typed);

}  // namespace kvix::writing
