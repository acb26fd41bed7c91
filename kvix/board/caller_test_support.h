// kvix/board/caller_test_support.h: a real line for the board's tests: a
// lined driver on a free loopback port in a scratch directory, a caller on a
// TCP socket, and the answering of the call that a front end would do.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "platform/line/line.h"
#include "platform/line/socket.h"
#include "platform/process/run_program.h"
#include "platform/time/delay.h"
#include "platform/time/wait.h"

namespace kvix::board::testing {

inline constexpr std::size_t kTelnetGreetingSize = 21;  // seven three-byte option offers

inline std::uint16_t FreeTcpPort() {
  auto s = platform::ListenTcp("127.0.0.1", 0, nullptr);
  return s ? platform::LocalPort(s->Get()) : 0;
}

// A caller on a raw TCP socket; every wait gives up after three seconds.
class Caller {
 public:
  explicit Caller(std::uint16_t port) {
    if (auto s = platform::ConnectTcp("127.0.0.1", port)) socket_ = std::move(*s);
  }
  bool Connected() const { return socket_.IsOpen(); }
  std::string Receive(std::size_t want) {
    const platform::Deadline until = platform::Deadline::After(3000);
    while (received_.size() < want && !closed_ && !until.Expired()) Pump(until);
    return received_;
  }
  std::string ReceiveUntil(std::string_view text) {
    const platform::Deadline until = platform::Deadline::After(3000);
    while (received_.find(text) == std::string::npos && !closed_ && !until.Expired()) Pump(until);
    return received_;
  }
  bool WaitClosed() {
    const platform::Deadline until = platform::Deadline::After(3000);
    while (!closed_ && !until.Expired()) Pump(until);
    return closed_;
  }
  void Close() { socket_.Reset(); }
  std::string& Received() { return received_; }

 private:
  void Pump(const platform::Deadline& until) {
    if (!platform::WaitReadable(socket_.Get(), until)) return;
    std::array<char, 65536> buffer{};
    const auto r = platform::ReadSome(socket_.Get(), std::as_writable_bytes(std::span(buffer)));
    if (r.closed) closed_ = true;
    received_.append(buffer.data(), r.bytes);
  }
  platform::Descriptor socket_;
  std::string received_;
  bool closed_ = false;
};

// lined serving port 1 (telnet on a free loopback port) for `dir`.
class LineDriver {
 public:
  explicit LineDriver(std::filesystem::path dir) : dir_(std::move(dir)), tcpPort_(FreeTcpPort()) {
    std::ofstream(dir_ / "lined.cfg") << "port1.kind = telnet\nport1.listen = 127.0.0.1:"
                                      << tcpPort_ << "\nport1.ring_interval = 1\n";
  }
  ~LineDriver() { Stop(); }
  LineDriver(const LineDriver&) = delete;
  LineDriver& operator=(const LineDriver&) = delete;

  static std::string Program() { return std::string(BBS_BINARY_DIR) + "/bin/lined"; }

  // lined puts itself in the background; ready once a program can attach.
  bool Start() {
    if (platform::RunProgram({Program(), {"-d", dir_.string()}}) != 0) return false;
    started_ = true;
    const platform::Deadline until = platform::Deadline::After(5000);
    while (!until.Expired() && !std::filesystem::exists(dir_ / "lined1.sock")) platform::Delay(10);
    return std::filesystem::exists(dir_ / "lined1.sock");
  }
  void Stop() {
    if (started_) platform::RunProgram({Program(), {"--stop", "-d", dir_.string()}});
    started_ = false;
  }
  std::uint16_t TcpPort() const { return tcpPort_; }

 private:
  std::filesystem::path dir_;
  std::uint16_t tcpPort_;
  bool started_ = false;
};

inline std::string ReadFromPortUntil(platform::FossilPort& port, std::string_view text) {
  std::string got;
  const platform::Deadline until = platform::Deadline::After(3000);
  while (got.find(text) == std::string::npos && !until.Expired()) {
    if (const auto c = port.ReceiveWait(until)) got.push_back(static_cast<char>(*c));
  }
  return got;
}

inline void WriteToPort(platform::FossilPort& port, std::string_view bytes) {
  while (!bytes.empty()) {
    bytes.remove_prefix(port.WriteBlock(std::as_bytes(std::span(bytes))));
    if (!bytes.empty()) port.WaitWritable(platform::Deadline::After(1000));
  }
}

// What a front end does: port 1 opened with auto-answer on, the caller
// dials in, CONNECT; the caller has had the telnet greeting. The line stays
// open in `line`.
inline void AnswerCall(platform::Line& line, std::optional<Caller>& caller, std::uint16_t tcpPort) {
  ASSERT_EQ(line.OpenLine(1, 38400), platform::Line::kSignature) << line.FailureText();
  WriteToPort(*line.Port(), "ATS0=1\r");
  ASSERT_NE(ReadFromPortUntil(*line.Port(), "\r\nOK\r\n").find("OK"), std::string::npos);
  caller.emplace(tcpPort);
  ASSERT_TRUE(caller->Connected());
  ASSERT_NE(ReadFromPortUntil(*line.Port(), "CONNECT 38400\r\n").find("CONNECT"), std::string::npos);
  ASSERT_EQ(caller->Receive(kTelnetGreetingSize).size(), kTelnetGreetingSize);
  caller->Received().clear();
}

}  // namespace kvix::board::testing
