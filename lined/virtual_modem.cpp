// lined/virtual_modem.cpp: parsing and executing AT command lines.
// The modem only parses and answers; what answering or hanging up means for
// the call is the port's decision.
#include "lined/virtual_modem.h"

#include <cctype>
#include <cstdio>

namespace lined {
namespace {

// Collects the program's bytes into lines, runs each line that begins with AT, and builds the
// replies as text. Feed echoes and edits the input and at CR hands a line that fits to Execute,
// which works letter by letter, changing settings and registers or appending an action for the
// caller to carry out. Both take their result texts from Result, which reads the settings at that
// moment, so a command that changes the reply form already shapes its own answer. The unfinished
// line and its overflow mark live in the object, so a command may arrive over several Feed calls.
struct ResultCode {
  std::string_view word;
  const char* number;
};
constexpr ResultCode kResultCodes[] = {{"OK", "0"},    {"CONNECT", "1"}, {"RING", "2"},
                                       {"NO CARRIER", "3"}, {"ERROR", "4"}, {"BUSY", "7"}};

// Reads the decimal number at s[*i] (none: 0), advancing *i.
int Number(std::string_view s, std::size_t* i) {
  // Digits stop counting once n reaches 1000, so a long run cannot overflow the int; the second
  // loop skips the rest. "12345" gives 1234 and still consumes all five digits.
  int n = 0;
  while (*i < s.size() && std::isdigit(static_cast<unsigned char>(s[*i])) && n < 1000) n = n * 10 + (s[(*i)++] - '0');
  while (*i < s.size() && std::isdigit(static_cast<unsigned char>(s[*i]))) ++*i;
  return n;
}

}  // namespace

void VirtualModem::Reset() {
  echo_ = true;
  verbose_ = true;
  quiet_ = false;
  registers_.fill(0);
  // Feed compares with fixed characters, so these registers are only stored and reported; they
  // never steer the parsing.
  registers_[2] = '+';
  registers_[3] = '\r';
  registers_[4] = '\n';
  registers_[5] = 8;
  registers_[7] = 50;
}

std::string VirtualModem::Result(std::string_view word) const {
  if (quiet_) return {};
  if (verbose_) return "\r\n" + std::string(word) + "\r\n";
  // Matched by prefix, because the word may carry a speed: "CONNECT 38400" gives "1\r". A word
  // outside the table gets the number of ERROR.
  for (const ResultCode& c : kResultCodes)
    if (word.substr(0, c.word.size()) == c.word) return std::string(c.number) + "\r";
  return "4\r";
}

void VirtualModem::Feed(std::span<const std::byte> in, std::string& reply, std::vector<Action>& actions) {
  for (const std::byte raw : in) {
    const char c = static_cast<char>(raw);
    if (echo_) reply.push_back(c);
    if (c == '\r') {
      if (overflow_) reply += Result("ERROR");
      else Execute(line_, reply, actions);
      line_.clear();
      overflow_ = false;
    } else if (c == 8 || c == 127) {
      if (!line_.empty()) line_.pop_back();
    } else if (c == '\n' || c == '\0') {
      // line feeds and padding between commands mean nothing
    } else if (line_.size() < kMaxLine) {
      line_.push_back(c);
    } else {
      // Backspace shortens the line but leaves this mark set, so the line is still refused at its
      // CR.
      overflow_ = true;
    }
  }
}

void VirtualModem::Execute(std::string_view line, std::string& reply, std::vector<Action>& actions) {
  std::string up;
  for (char c : line) up.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  const std::size_t start = up.find_first_not_of(' ');
  if (start == std::string::npos || up.compare(start, 2, "AT") != 0) return;
  std::string_view s(up);
  std::size_t i = start + 2;
  // Register values wait here until the whole line is parsed, so ATS0?J answers only ERROR.
  // Settings changed and actions appended before the bad letter stay in force.
  std::string values;
  while (i < s.size()) {
    const char c = s[i++];
    switch (c) {
      case ' ': break;
      case 'Z': Reset(); Number(s, &i); break;
      case 'E': echo_ = Number(s, &i) != 0; break;
      case 'V': verbose_ = Number(s, &i) != 0; break;
      case 'Q': quiet_ = Number(s, &i) != 0; break;
      case 'H': Number(s, &i); actions.push_back(Action::kHangUp); break;
      case 'A': actions.push_back(Action::kAnswer); return;   // the rest of the line is ignored
      case 'O': actions.push_back(Action::kOnline); return;
      case 'D': actions.push_back(Action::kDial); return;
      case 'S': {
        const int reg = Number(s, &i);
        if (reg >= static_cast<int>(registers_.size()) || i >= s.size()) {
          reply += Result("ERROR");
          return;
        }
        if (s[i] == '=') {
          ++i;
          // Kept to eight bits: S0=256 stores 0.
          registers_[static_cast<std::size_t>(reg)] = static_cast<std::uint8_t>(Number(s, &i) & 0xFF);
        } else if (s[i] == '?') {
          ++i;
          char text[8];
          std::snprintf(text, sizeof text, "%03u", unsigned{registers_[static_cast<std::size_t>(reg)]});
          values += "\r\n" + std::string(text) + "\r\n";
        } else {
          reply += Result("ERROR");
          return;
        }
        break;
      }
      case '&':
        // &C, &D, &F, &K, &W ...: the virtual line has nothing to configure.
        if (i >= s.size() || !std::isalpha(static_cast<unsigned char>(s[i]))) {
          reply += Result("ERROR");
          return;
        }
        if (s[i++] == 'F') Reset();
        Number(s, &i);
        break;
      case 'B': case 'C': case 'I': case 'L': case 'M': case 'N': case 'W': case 'X': case 'Y':
        Number(s, &i);
        break;
      default:
        reply += Result("ERROR");
        return;
    }
  }
  reply += values;
  // Answering, dialling and going on-line report their own result.
  if (actions.empty() || actions.back() == Action::kHangUp) reply += Result("OK");
}

}  // namespace lined
