// kvix/external/console_echo.cpp: escape sequences out, text through.
#include "kvix/external/console_echo.h"

namespace kvix::external {
namespace {

// Removes control sequences from program output one character at a time. Plain keeps its place in
// state_ between calls, so one object must follow one stream of output, in order.
constexpr char kEsc = 0x1B;
constexpr char kBel = 0x07;

// Closes a CSI sequence: in "ESC[1;31m" the digits and ";" lie below 0x40, and "m" (0x6D) ends it.
bool IsFinalByte(char c) { return c >= 0x40 && c <= 0x7E; }

}  // namespace

std::string ConsoleEcho::Plain(std::string_view output) {
  std::string out;
  for (const char c : output) {
    switch (state_) {
      case State::kText:
        if (c == kEsc) state_ = State::kEscape;
        else if (c == '\r' || c == '\n' || c == '\b' || static_cast<unsigned char>(c) >= 0x20) out.push_back(c);
        break;
      case State::kEscape:
        if (c == '[') state_ = State::kCsi;
        else if (c == ']') state_ = State::kOsc;
        else if (c == '(' || c == ')') state_ = State::kCharset;
        else state_ = State::kText;  // a two-byte sequence
        break;
      case State::kCsi:
        if (IsFinalByte(c)) state_ = State::kText;
        break;
      case State::kCharset: state_ = State::kText; break;
      case State::kOsc:
        if (c == kBel || c == kEsc) state_ = State::kText;
        break;
    }
  }
  return out;
}

}  // namespace kvix::external
