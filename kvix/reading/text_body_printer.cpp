// kvix/reading/text_body_printer.cpp: wrapping and classifying body lines
// (see the header for the rules).
#include "kvix/reading/text_body_printer.h"

namespace kvix::reading {
namespace {

constexpr int kSlotBody = 6;
constexpr int kSlotQuote = 9;
constexpr int kSlotKludge = 17;
constexpr char kSoh = '\x01';
// Leaves room for initials before the mark: in " JH> text" the '>' is at index 3.
constexpr std::size_t kQuoteMarkReach = 7;

bool IsSeparator(char c) { return c == ' ' || c == ',' || c == '-' || c == '.'; }

bool StartsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

}  // namespace

void BodyPrinter::Print(std::span<const std::byte> piece) {
  for (const std::byte b : piece) Add(static_cast<char>(b));
}

void BodyPrinter::Print(std::string_view piece) {
  for (const char c : piece) Add(c);
}

// Prints a last line that had no carriage return, unless interrupted, and resets all state so that
// the next text starts afresh.
void BodyPrinter::End(bool interrupted) {
  if (!interrupted && !line_.empty()) FinishLine();
  line_.clear();
  startsBodyLine_ = true;
  justWrapped_ = false;
  originSeen_ = false;
  hidden_ = false;
  slot_ = kSlotBody;
}

void BodyPrinter::Add(char c) {
  if (c == '\r') {
    // A blank that ended a full line already ended the screen line; the
    // carriage return behind it must not add an empty one.
    if (!(justWrapped_ && line_.empty())) FinishLine();
    startsBodyLine_ = true;
    justWrapped_ = false;
    hidden_ = false;
    return;
  }
  if (justWrapped_) {
    // More blanks after the one that ended a full line are dropped, so the next line does not
    // start indented.
    if (c == ' ') return;
    justWrapped_ = false;
  }
  // A full line waits for the next character: a return or a blank lets it stand whole.
  if (line_.size() == kBodyLineWidth) {
    Wrap(c);
    return;
  }
  line_ += c;
}

// Breaks after the last separator within reach, so "well-known" may leave "well-" above and take
// "known" down. Without one, the line is cut where it is full.
void BodyPrinter::Wrap(char c) {
  if (c == ' ') {
    FinishLine();
    justWrapped_ = true;
    return;
  }
  for (std::size_t back = 0; back < kWrapLookBack && back < line_.size(); ++back) {
    const std::size_t at = line_.size() - 1 - back;
    if (!IsSeparator(line_[at])) continue;
    std::string rest = line_.substr(at + 1);
    line_.resize(at + 1);
    FinishLine();
    line_ = std::move(rest);
    line_ += c;
    return;
  }
  FinishLine();
  line_ = c;
}

// Only the first screen line of a body line is classified. The rest print in the body colour, but
// `hidden_` holds until the carriage return, so a hidden line vanishes whole.
void BodyPrinter::FinishLine() {
  if (startsBodyLine_) {
    Classify();
    startsBodyLine_ = false;
  } else {
    slot_ = kSlotBody;
  }
  if (!hidden_) sink_(slot_, line_);
  line_.clear();
}

void BodyPrinter::Classify() {
  hidden_ = false;
  slot_ = kSlotBody;
  if (StartsWith(line_, " * Origin:")) {
    originSeen_ = true;
    return;
  }
  // Before an origin line, "SEEN-BY" counts as ordinary text and is shown.
  if (originSeen_ && StartsWith(line_, "SEEN-BY")) {
    hidden_ = !view_.showSeenBy;
    return;
  }
  if (!line_.empty() && line_[0] == kSoh) {
    hidden_ = !view_.showKludges;
    slot_ = kSlotKludge;
    line_[0] = '@';
    return;
  }
  if (line_.substr(0, kQuoteMarkReach).find('>') != std::string::npos) slot_ = kSlotQuote;
}

}  // namespace kvix::reading
