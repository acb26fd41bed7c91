// kvix/reading/text_body_printer.h: a stored body turned into screen lines:
// wrapped at 79 columns and coloured by what each line is, with the FidoNet
// control lines hidden unless the reader asked to see them.
//
// A body is text with lines ended by carriage returns. It arrives in pieces
// (as the store reads it); lines may run across pieces.
//
// Wrapping: a line holds at most kBodyLineWidth characters. A blank that
// would be the next character ends the line, and the blanks after it are
// skipped. Any other character makes the printer look back over at most
// kWrapLookBack characters for a separator (blank, comma, hyphen, full
// stop) and break after it, carrying the rest over; without one the line is
// broken where it is.
//
// Classification, made on the first screen line of every body line:
//   " * Origin:"               colour 6; SEEN-BY lines after it are hidden
//                              unless the reader shows SEEN-BY lines
//   SOH (01h) first            a kludge: hidden, or shown in colour 17 with
//                              the SOH as "@" when the reader shows them
//   ">" in the first 7         a quote, colour 9
//   anything else              colour 6
// A wrapped line's continuations are shown in colour 6, except that the
// continuations of a hidden line stay hidden too.
//
// Invariants:
//  1. A line handed on never exceeds kBodyLineWidth characters and holds no
//     carriage return.
//  2. After End the printer is as new: no pending line, no origin seen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace kvix::reading {

inline constexpr std::size_t kBodyLineWidth = 79;
inline constexpr std::size_t kWrapLookBack = 20;

struct BodyView {
  bool showKludges = false;  // "(Visa) fidonetinformation"
  bool showSeenBy = false;   // "(Visa) SEEN-BY (rader)"
};

// Receives each screen line with the colour slot it is shown in.
using BodyLineSink = std::function<void(int slot, std::string_view line)>;

class BodyPrinter {
 public:
  BodyPrinter(BodyView view, BodyLineSink sink) : view_(view), sink_(std::move(sink)) {}

  void Print(std::span<const std::byte> piece);
  void Print(std::string_view piece);
  // The body's end: an unfinished last line is handed on, unless the output
  // was interrupted, when it is dropped.
  void End(bool interrupted);

 private:
  void Add(char c);
  void Wrap(char c);
  void FinishLine();
  void Classify();

  BodyView view_;
  BodyLineSink sink_;
  std::string line_;
  bool startsBodyLine_ = true;  // line_ is the first screen line of a body line
  bool justWrapped_ = false;    // a blank ended the last line: blanks are skipped
  bool originSeen_ = false;
  bool hidden_ = false;         // the current body line is not shown
  int slot_ = 6;                // the colour of line_ once classified
};

}  // namespace kvix::reading
