// The ssh port kind beside the telnet kind: one byte's round trip and 1 MB
// echoed, caller -> lined -> program -> lined -> caller on loopback. Both
// kinds run the same echo program in a child process behind the same
// driver; the ssh caller is libssh's client in this process (encryption
// both ways included), the telnet caller a plain socket.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <libssh/libssh.h>

#include "lined/ssh_port_maker.h"
#include "benchmarks/line/echo_program.h"
#include "platform/line/fossil_port.h"
#include "platform/line/socket.h"
#include "platform/process/child_process.h"
#include "platform/time/delay.h"
#include "platform/time/wait.h"

namespace {

using bench::EchoThroughLine;

namespace fs = std::filesystem;
using platform::Deadline;

constexpr std::size_t kBlock = 1 << 20;

// A caller's byte stream: a TCP socket to a telnet port, or a session
// channel with a pty to an ssh port.
class Stream {
 public:
  virtual ~Stream() = default;
  virtual void Write(std::span<const std::byte> bytes) = 0;
  virtual std::size_t Read(std::span<std::byte> out) = 0;  // blocks for at least one byte; 0 when closed
};

class TcpStream final : public Stream {
 public:
  explicit TcpStream(platform::Descriptor socket) : socket_(std::move(socket)) {}
  void Write(std::span<const std::byte> bytes) override {
    while (!bytes.empty()) {
      const auto r = platform::WriteSome(socket_.Get(), bytes);
      if (r.closed) return;
      bytes = bytes.subspan(r.bytes);
      if (!bytes.empty()) {
        std::array<platform::WaitEntry, 1> e{platform::WaitEntry{.fd = socket_.Get(), .write = true}};
        platform::WaitFor(e, Deadline::After(5000));
      }
    }
  }
  std::size_t Read(std::span<std::byte> out) override {
    platform::WaitReadable(socket_.Get(), Deadline::After(5000));
    const auto r = platform::ReadSome(socket_.Get(), out);
    return r.closed ? 0 : r.bytes;
  }

 private:
  platform::Descriptor socket_;
};

class SshStream final : public Stream {
 public:
  explicit SshStream(std::uint16_t port) {
    session_ = ssh_new();
    const unsigned int number = port;
    ssh_options_set(session_, SSH_OPTIONS_HOST, "127.0.0.1");
    ssh_options_set(session_, SSH_OPTIONS_PORT, &number);
    ssh_options_set(session_, SSH_OPTIONS_USER, "bbs");
    const int noDelay = 1;  // as interactive clients do, and as the telnet caller's socket is
    ssh_options_set(session_, SSH_OPTIONS_NODELAY, &noDelay);
    // A throw-away key on loopback: nothing to check it against.
    ok_ = ssh_connect(session_) == SSH_OK && ssh_userauth_none(session_, nullptr) == SSH_AUTH_SUCCESS &&
          (channel_ = ssh_channel_new(session_)) != nullptr && ssh_channel_open_session(channel_) == SSH_OK &&
          ssh_channel_request_pty_size(channel_, "xterm", 80, 24) == SSH_OK &&
          ssh_channel_request_shell(channel_) == SSH_OK;
  }
  ~SshStream() override {
    if (channel_ != nullptr) ssh_channel_close(channel_);
    ssh_disconnect(session_);
    ssh_free(session_);
  }
  bool Ok() const { return ok_; }
  void Write(std::span<const std::byte> bytes) override {
    ssh_channel_write(channel_, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  }
  std::size_t Read(std::span<std::byte> out) override {
    const int n = ssh_channel_read(channel_, out.data(), static_cast<std::uint32_t>(out.size()), 0);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

 private:
  ssh_session session_ = nullptr;
  ssh_channel channel_ = nullptr;
  bool ok_ = false;
};

enum class Kind { kTelnet = 0, kSsh = 1 };

class EchoSetup {
 public:
  explicit EchoSetup(Kind kind) {
    dir_ = fs::temp_directory_path() / ("ssh_line_bench_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(dir_);
    std::uint16_t port = 0;
    {
      auto probe = platform::ListenTcp("127.0.0.1", 0, nullptr);
      port = platform::LocalPort(probe->Get());
    }
    const bool ssh = kind == Kind::kSsh;
    std::ofstream(dir_ / "lined.cfg") << "port1.kind = " << (ssh ? "ssh" : "telnet")
                                      << "\nport1.listen = 127.0.0.1:" << port << "\nport1.ring_interval = 1\n";
    if (ssh && lined::CreateHostKey(dir_ / "ssh_host_ed25519_key")) return;
    driver_ = platform::ChildProcess::Start({std::string(BBS_BINARY_DIR) + "/bin/lined", {"-f", "-d", dir_.string()}});
    while (!fs::exists(dir_ / "lined1.sock")) platform::Delay(5);
    echo_ = platform::ChildProcess::Fork([this] { return EchoThroughLine(dir_); });
    platform::Delay(100);  // the echo has set auto-answer
    if (ssh) {
      auto s = std::make_unique<SshStream>(port);
      if (!s->Ok()) return;
      stream_ = std::move(s);
    } else {
      stream_ = std::make_unique<TcpStream>(std::move(*platform::ConnectTcp("127.0.0.1", port)));
    }
    ok_ = Expect("CONNECT 38400\r\n");
    // The telnet port's negotiation comes first and is nothing but noise here.
  }
  ~EchoSetup() {
    stream_.reset();
    echo_.reset();
    driver_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool Ok() const { return ok_; }

  void RoundTrip() {
    const std::byte b{'x'};
    stream_->Write(std::span(&b, 1));
    std::array<std::byte, 1> back;
    stream_->Read(back);
  }
  // Writes kBlock bytes, then reads the echo back: each kind's receive
  // window (telnet's socket buffers, ssh's channel window) holds it.
  void Block() {
    static const std::string block(kBlock, 'y');
    std::size_t back = 0;
    std::array<std::byte, 65536> buffer;
    for (std::size_t sent = 0; sent < kBlock; sent += 65536) {
      stream_->Write(std::as_bytes(std::span(block).subspan(sent, 65536)));
      while (back + 2 * 65536 < sent + 65536) back += ReadSome(buffer);
    }
    while (back < kBlock) back += ReadSome(buffer);
  }

 private:
  std::size_t ReadSome(std::span<std::byte> buffer) {
    const std::size_t n = stream_->Read(buffer);
    if (n == 0) ok_ = false;
    return n == 0 ? kBlock : n;  // a closed stream ends the loops
  }
  bool Expect(std::string_view text) {
    std::string got;
    std::array<std::byte, 1> b;
    while (got.find(text) == std::string::npos) {
      if (stream_->Read(b) == 0) return false;
      got.push_back(static_cast<char>(b[0]));
    }
    return true;
  }

  fs::path dir_;
  std::optional<platform::ChildProcess> driver_, echo_;
  std::unique_ptr<Stream> stream_;
  bool ok_ = false;
};

void BM_KindRoundTrip(benchmark::State& state) {
  EchoSetup setup(static_cast<Kind>(state.range(0)));
  if (!setup.Ok()) return state.SkipWithError("the echo did not come up");
  for (auto _ : state) setup.RoundTrip();
}
// kind: 0 telnet, 1 ssh.
BENCHMARK(BM_KindRoundTrip)->ArgName("kind")->Arg(0)->Arg(1)->Arg(0)->Arg(1)->UseRealTime();

void BM_KindBlock1MB(benchmark::State& state) {
  EchoSetup setup(static_cast<Kind>(state.range(0)));
  if (!setup.Ok()) return state.SkipWithError("the echo did not come up");
  for (auto _ : state) setup.Block();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_KindBlock1MB)->ArgName("kind")->Arg(0)->Arg(1)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
