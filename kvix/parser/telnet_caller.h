// kvix/parser/telnet_caller.h: the caller's side of a telnet connection to
// the board, for tests and benchmarks that play a caller: what the board
// sent with the telnet commands taken out, and waits for texts in it.
// Invariants:
//  1. Every wait ends at its deadline or when the board hangs up.
//  2. A text found by a wait is consumed with everything before it; later
//     waits look only at what came after.
//  3. A caller made with a terminal type offers it (WILL TTYPE) when the
//     driver asks for the option and names it when asked (SB TTYPE SEND), as
//     a telnet client does with its $TERM; without one it answers nothing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/line/descriptor.h"
#include "platform/line/socket.h"
#include "platform/time/deadline.h"
#include "platform/time/wait.h"

namespace kvix::parser::testing {

// The modem rings every 3 s: a wait of 6 s survives one missed ring.
inline constexpr int kDefaultWaitMs = 6000;

// The caller's side of the telnet connection: bytes the board sent, with the
// telnet commands taken out.
class TelnetCaller {
 public:
  explicit TelnetCaller(std::uint16_t port, std::string terminalType = "") : terminalType_(std::move(terminalType)) {
    if (auto s = platform::ConnectTcp("127.0.0.1", port)) socket_ = std::move(*s);
  }
  bool Connected() const { return socket_.IsOpen(); }
  bool Closed() const { return closed_; }

  void Send(std::string_view bytes) {
    const platform::Deadline until = platform::Deadline::After(3000);
    while (!bytes.empty() && !until.Expired()) {
      const auto r = platform::WriteSome(socket_.Get(), std::as_bytes(std::span(bytes)));
      if (r.closed) return;
      bytes.remove_prefix(r.bytes);
      if (r.wouldBlock) {
        std::array<platform::WaitEntry, 1> e{platform::WaitEntry{.fd = socket_.Get(), .write = true}};
        platform::WaitFor(e, platform::Deadline::After(200));
      }
    }
  }
  // True once `text` has arrived after the last consumed position; the text
  // and everything before it is then consumed.
  bool WaitFor(std::string_view text, int timeoutMs = kDefaultWaitMs) {
    const platform::Deadline until = platform::Deadline::After(static_cast<std::uint64_t>(timeoutMs));
    while (true) {
      const std::size_t at = text_.find(text, consumed_);
      if (at != std::string::npos) {
        consumed_ = at + text.size();
        return true;
      }
      if (closed_ || until.Expired()) return false;
      Pump(until);
    }
  }
  // As WaitFor, for whichever of two texts arrives first; 0 or 1 tells
  // which, -1 neither before the timeout.
  int WaitForEither(std::string_view a, std::string_view b, int timeoutMs) {
    const platform::Deadline until = platform::Deadline::After(static_cast<std::uint64_t>(timeoutMs));
    while (true) {
      const std::size_t atA = text_.find(a, consumed_), atB = text_.find(b, consumed_);
      if (atA != std::string::npos && (atB == std::string::npos || atA <= atB)) {
        consumed_ = atA + a.size();
        return 0;
      }
      if (atB != std::string::npos) {
        consumed_ = atB + b.size();
        return 1;
      }
      if (closed_ || until.Expired()) return -1;
      Pump(until);
    }
  }
  bool WaitClosed(int timeoutMs = kDefaultWaitMs) {
    const platform::Deadline until = platform::Deadline::After(static_cast<std::uint64_t>(timeoutMs));
    while (!closed_ && !until.Expired()) Pump(until);
    return closed_;
  }
  void Hangup() { socket_.Reset(); closed_ = true; }
  const std::string& Text() const { return text_; }
  std::string Unconsumed() const { return text_.substr(consumed_); }
  std::size_t Consumed() const { return consumed_; }
  void DiscardPending() { consumed_ = text_.size(); }
  int Fd() const { return socket_.Get(); }

  // Takes in what arrives before `until` (one read at most).
  void Pump(const platform::Deadline& until) {
    if (!platform::WaitReadable(socket_.Get(), until)) return;
    std::array<char, 65536> buffer{};
    const auto r = platform::ReadSome(socket_.Get(), std::as_writable_bytes(std::span(buffer)));
    if (r.closed) closed_ = true;
    for (std::size_t i = 0; i < r.bytes; ++i) Take(static_cast<unsigned char>(buffer[i]));
  }

 private:
  // Telnet commands (IAC x, IAC WILL/WONT/DO/DONT x, IAC SB ... IAC SE) are
  // the driver's business; IAC IAC is a 255 byte of text.
  void Take(unsigned char c) {
    constexpr unsigned char kIac = 255, kSb = 250, kSe = 240;
    switch (telnetState_) {
      case 0:
        if (c == kIac) telnetState_ = 1;
        else text_.push_back(static_cast<char>(c));
        return;
      case 1:
        if (c == kIac) text_.push_back(static_cast<char>(c));
        telnetState_ = c >= 251 && c <= 254 ? 2 : c == kSb ? 3 : 0;
        verb_ = c;
        sub_.clear();
        if (c == kIac) telnetState_ = 0;
        return;
      case 2: telnetState_ = 0; Negotiate(verb_, c); return;
      case 3:
        if (c == kIac) telnetState_ = 4;
        else sub_.push_back(static_cast<char>(c));
        return;
      default:
        if (c == kSe) SubNegotiation();
        telnetState_ = c == kSe ? 0 : 3;
        return;
    }
  }
  static constexpr unsigned char kDo = 253, kTtype = 24;
  void Negotiate(unsigned char verb, unsigned char option) {
    if (verb != kDo || option != kTtype || terminalType_.empty()) return;
    Send(std::string{'\xFF', '\xFB', static_cast<char>(kTtype)});  // IAC WILL TTYPE
  }
  void SubNegotiation() {
    if (terminalType_.empty() || sub_ != std::string{static_cast<char>(kTtype), '\x01'}) return;
    Send(std::string{'\xFF', '\xFA', static_cast<char>(kTtype), '\x00'} + terminalType_ + "\xFF\xF0");
  }
  std::string terminalType_;
  std::string sub_;
  unsigned char verb_ = 0;
  platform::Descriptor socket_;
  std::string text_;
  std::size_t consumed_ = 0;
  bool closed_ = false;
  int telnetState_ = 0;
};

}  // namespace kvix::parser::testing
