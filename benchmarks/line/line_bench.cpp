// Round trip and throughput caller -> program -> caller through lined on
// loopback, beside the same figures for a plain TCP echo on this machine,
// and through a door: the program behind lined relays the line to a
// pseudo-terminal (platform::RunOnTerminal, as the board does for doors)
// where `cat` in raw mode echoes. The echo program runs in a child process,
// as the board does.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "benchmarks/line/echo_program.h"
#include "platform/line/fossil_port.h"
#include "platform/line/socket.h"
#include "platform/process/child_process.h"
#include "platform/process/terminal_program.h"
#include "platform/time/delay.h"
#include "platform/time/wait.h"

namespace {

using bench::EchoThroughLine;

namespace fs = std::filesystem;
using platform::Deadline;

constexpr std::size_t kBlock = 1 << 20;

// The line as the door's terminal, as the board relays it.
class PortPeer final : public platform::TerminalPeer {
 public:
  explicit PortPeer(platform::FossilPort& port) : port_(port) {}
  bool Connected() override { return port_.Carrier(); }
  int InputDescriptor() override { return port_.InputDescriptor(); }
  std::string TakeInput() override {
    std::array<std::byte, 65536> buffer;
    std::string typed;
    while (port_.HasInput()) {
      const std::size_t n = port_.ReadBlock(buffer);
      if (n == 0) break;
      typed.append(reinterpret_cast<const char*>(buffer.data()), n);
    }
    return typed;
  }
  void ShowOutput(std::string_view bytes) override {
    bench::WriteAll(port_, std::as_bytes(std::span(bytes.data(), bytes.size())));
  }

 private:
  platform::FossilPort& port_;
};

int EchoThroughDoor(const fs::path& dir) {
  auto port = platform::FossilPort::Initialise(dir, 1, nullptr);
  if (!port) return 1;
  const std::string auto1 = "ATE0S0=1\r";
  port->WriteBlock(std::as_bytes(std::span(auto1)));
  while (!port->Carrier()) port->WaitInput(Deadline::After(100));
  // The modem's replies to the program (its command echoed, OK, RING, CONNECT)
  // are the program's, not the door's: relayed, they would sit ahead of every
  // echo and the round trip would read the backlog instead of waiting.
  platform::Delay(100);
  std::array<std::byte, 4096> replies;
  while (port->HasInput() && port->ReadBlock(replies) > 0) {
  }
  platform::TerminalProgram door;
  door.command = {"/bin/sh", {"-c", "stty raw -echo && echo READY && exec cat"}};
  door.environment = {{"PATH", "/usr/bin:/bin"}};
  PortPeer peer(*port);
  platform::RunOnTerminal(door, peer);
  return 0;
}

int EchoThroughTcp(platform::Descriptor listener) {
  platform::WaitReadable(listener.Get(), Deadline::Never());
  auto peer = platform::AcceptTcp(listener.Get());
  if (!peer) return 1;
  const int fd = peer->socket.Get();
  std::array<std::byte, 65536> buffer;
  for (;;) {
    platform::WaitReadable(fd, Deadline::Never());
    const auto r = platform::ReadSome(fd, buffer);
    if (r.closed) return 0;
    std::span<const std::byte> rest(buffer.data(), r.bytes);
    while (!rest.empty()) {
      const auto w = platform::WriteSome(fd, rest);
      if (w.closed) return 0;
      rest = rest.subspan(w.bytes);
      if (!rest.empty()) {
        std::array<platform::WaitEntry, 1> e{platform::WaitEntry{.fd = fd, .write = true}};
        platform::WaitFor(e, Deadline::After(1000));
      }
    }
  }
}

enum class Via { kTcp = 0, kLined = 1, kDoor = 2 };

// A caller connected to an echo: a plain TCP echo, lined with an echoing
// program, or lined with a program relaying to an echoing door.
class EchoSetup {
 public:
  explicit EchoSetup(Via via) {
    const bool throughLine = via != Via::kTcp;
    dir_ = fs::temp_directory_path() / ("line_bench_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(dir_);
    auto listener = platform::ListenTcp("127.0.0.1", 0, nullptr);
    const std::uint16_t port = platform::LocalPort(listener->Get());
    if (throughLine) {
      listener->Reset();
      std::ofstream(dir_ / "lined.cfg") << "port1.kind = telnet\nport1.listen = 127.0.0.1:" << port << "\n";
      driver_ = platform::ChildProcess::Start(
          {std::string(BBS_BINARY_DIR) + "/bin/lined", {"-f", "-d", dir_.string()}});
      while (!fs::exists(dir_ / "lined1.sock")) platform::Delay(5);
      if (via == Via::kDoor)
        echo_ = platform::ChildProcess::Fork([this] { return EchoThroughDoor(dir_); });
      else
        echo_ = platform::ChildProcess::Fork([this] { return EchoThroughLine(dir_); });
      platform::Delay(100);  // the echo has set auto-answer
    } else {
      echo_ = platform::ChildProcess::Fork(
          [&listener] { return EchoThroughTcp(std::move(*listener)); });
    }
    caller_ = std::move(*platform::ConnectTcp("127.0.0.1", port));
    // The echo program sends its modem's CONNECT back to the caller; the door
    // program keeps it and the door says READY once its terminal is raw.
    if (via == Via::kLined) Expect("CONNECT 38400\r\n");
    if (via == Via::kDoor) Expect("READY\n");  // the door's terminal is raw from here on
  }
  ~EchoSetup() {
    caller_.Reset();
    echo_.reset();
    driver_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // False when the echo went away: a figure measured on a closed line is none.
  bool RoundTrip() {
    const std::byte b{'x'};
    platform::WriteSome(caller_.Get(), std::span(&b, 1));
    return ReadExactly(1);
  }

  // Writes kBlock bytes while reading the echo back.
  void Block() {
    static const std::string block(kBlock, 'y');
    std::size_t sent = 0, back = 0;
    std::array<std::byte, 65536> buffer;
    while (back < kBlock) {
      std::array<platform::WaitEntry, 1> e{
          platform::WaitEntry{.fd = caller_.Get(), .read = true, .write = sent < kBlock}};
      platform::WaitFor(e, Deadline::After(5000));
      if (e[0].writable && sent < kBlock)
        sent += platform::WriteSome(caller_.Get(), std::as_bytes(std::span(block).subspan(sent))).bytes;
      if (e[0].readable) back += platform::ReadSome(caller_.Get(), buffer).bytes;
      if (e[0].closed && !e[0].readable) return;
    }
  }

 private:
  bool ReadExactly(std::size_t n) {
    std::array<std::byte, 4096> buffer;
    while (n > 0) {
      platform::WaitReadable(caller_.Get(), Deadline::After(5000));
      const auto r = platform::ReadSome(caller_.Get(), std::span(buffer).first(std::min(n, buffer.size())));
      if (r.closed) return false;
      n -= r.bytes;
    }
    return true;
  }
  void Expect(std::string_view text) {
    std::string got;
    std::array<std::byte, 1> b;
    while (got.find(text) == std::string::npos) {
      platform::WaitReadable(caller_.Get(), Deadline::After(5000));
      const auto r = platform::ReadSome(caller_.Get(), b);
      if (r.closed) return;
      if (r.bytes) got.push_back(static_cast<char>(b[0]));
    }
  }

  fs::path dir_;
  std::optional<platform::ChildProcess> driver_, echo_;
  platform::Descriptor caller_;
};

void BM_RoundTrip(benchmark::State& state) {
  EchoSetup setup(static_cast<Via>(state.range(0)));
  for (auto _ : state)
    if (!setup.RoundTrip()) {
      state.SkipWithError("the echo closed the line");
      break;
    }
}
// via: 0 plain TCP, 1 lined, 2 lined and a door on a pseudo-terminal; each
// twice, taking turns, so a machine busy for a while weighs on all three.
BENCHMARK(BM_RoundTrip)->ArgName("via")->Arg(0)->Arg(1)->Arg(2)->Arg(0)->Arg(1)->Arg(2)->UseRealTime();

void BM_Block1MB(benchmark::State& state) {
  EchoSetup setup(static_cast<Via>(state.range(0)));
  for (auto _ : state) setup.Block();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_Block1MB)
    ->ArgName("via")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
