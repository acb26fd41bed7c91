// benchmarks/session/save_bench.cpp: how long a caller waits for a text to
// be saved: "!spara" RETURN in the line editor to the next main prompt, over
// a real line (lined on loopback, kvix -p1 -b38400), 200 saves in one call,
// on the full store (60 000 texts) and on one of 6 000. The targets: median
// under 5 ms, none over 20 ms, and the same on both stores (a save must not
// cost more as the store grows).
//
// Each save is a letter to the sysop (the benchmark user's level writes to
// no one else), which also lands in the writer's own mailbox, one line long;
// the subject, the line and "!spara" are typed before the clock starts, so
// the figure is the save alone and the prompt after it. The store is the
// session benchmark's cache (KVIX_BENCH_CACHE, else the build directory),
// copied to a scratch directory per run, so the saves never change it.
//
// Run: cmake --build <build> --target save_bench && <build>/bin/save_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "benchmarks/session/bench_call.h"
#include "benchmarks/session/bench_store.h"
#include "platform/console/cp437_literal.h"

namespace {

using namespace platform::cp437_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kMedianTargetMs = 5;
constexpr double kWorstTargetMs = 20;
constexpr int kSaves = 200;

fs::path Bin(const char* name) { return fs::path(BBS_BINARY_DIR) / "bin" / name; }

// A scratch copy of the cached store of `texts` texts with lined serving it.
class Board {
 public:
  static Board* Get(std::uint32_t texts) {
    static std::map<std::uint32_t, std::unique_ptr<Board>> boards;
    auto [at, made] = boards.try_emplace(texts);
    if (made) {
      at->second = std::make_unique<Board>();
      if (!at->second->Open(texts)) at->second.reset();
    }
    return at->second.get();
  }
  ~Board() {
    driver_.reset();
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }
  const fs::path& Work() const { return work_; }
  const fs::path& Store() const { return store_; }
  std::uint16_t Port() const { return driver_->TcpPort(); }

 private:
  bool Open(std::uint32_t texts) {
    const char* cacheEnv = std::getenv("KVIX_BENCH_CACHE");
    const fs::path cacheRoot = cacheEnv ? fs::path(cacheEnv) : fs::path(BBS_BINARY_DIR) / "benchmarks/session/cache";
    const auto cached = bench::CachedStore(cacheRoot, Bin("kvixsetup"), texts);
    if (!cached) return false;
    std::random_device random;
    work_ = fs::temp_directory_path() / ("kvix-save-bench-" + std::to_string(random()));
    store_ = work_ / "board";
    std::error_code ec;
    fs::create_directories(work_, ec);
    fs::copy(*cached, store_, fs::copy_options::recursive, ec);
    if (ec) {
      std::fprintf(stderr, "could not copy the store: %s\n", ec.message().c_str());
      return false;
    }
    driver_.emplace(store_, Bin("lined"));
    return driver_->Start();
  }

  fs::path work_, store_;
  std::optional<bench::LineDriver> driver_;
};

void Fail(benchmark::State& state, const bench::BoardCall& call, const char* what) {
  const std::string message = std::string(what) + "; the board sent: \"" + call.Unconsumed().substr(0, 400) + "\"";
  std::fprintf(stderr, "%s\n", message.c_str());
  state.SkipWithError(message.c_str());
}

bool LogIn(bench::BoardCall& call) {
  if (!call.DialAndStart({"-p1", "-b38400"}) || !call.WaitFor("Anv{ndarnamn: ")) return false;
  call.Send(std::string(bench::kBenchUserName) + "\r");
  if (!call.WaitFor("L|senord    : ")) return false;
  call.Send(std::string(bench::kBenchPassword) + "\r");
  return call.WaitForPrompt(10000);
}

// Up to the editor's "!spara" typed but not sent.
bool TypeLetter(bench::BoardCall& call) {
  call.Send("brev #1\r");
  if (!call.WaitFor("rende: ")) return false;
  call.Send("Bench\r");
  if (!call.WaitFor("  1:")) return false;
  call.Send("En rad.\r");
  if (!call.WaitFor("  2:")) return false;
  call.Send("!spara");
  return call.WaitFor("!spara");
}

void BM_SaveText(benchmark::State& state) {
  const auto texts = static_cast<std::uint32_t>(state.range(0));
  Board* board = Board::Get(texts);
  if (!board) return state.SkipWithError("no store or no line driver");
  bench::BoardCall call(board->Work(), board->Store(), Bin("kvix"), board->Port());
  if (!LogIn(call)) return Fail(state, call, "no prompt after the password");
  std::vector<double> waits;
  for (auto _ : state) {
    if (!TypeLetter(call)) return Fail(state, call, "the editor did not come up");
    const Clock::time_point sent = Clock::now();
    call.Send("\r");
    if (!call.WaitForPrompt(10000)) return Fail(state, call, "no prompt after the save");
    const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    state.SetIterationTime(seconds);
    waits.push_back(seconds * 1000.0);
    if (call.LastReply().find(" sparad.") == std::string::npos) return Fail(state, call, "the text was not saved");
  }
  std::sort(waits.begin(), waits.end());
  if (waits.empty()) return;
  state.counters["median_ms"] = waits[waits.size() / 2];
  state.counters["max_ms"] = waits.back();
  state.counters["median_target_ms"] = kMedianTargetMs;
  state.counters["max_target_ms"] = kWorstTargetMs;
  state.counters["over_target"] = static_cast<double>(
      std::count_if(waits.begin(), waits.end(), [](double ms) { return ms > kWorstTargetMs; }));
}

BENCHMARK(BM_SaveText)
    ->Arg(bench::kTexts / 10)
    ->Arg(bench::kTexts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSaves);

}  // namespace

BENCHMARK_MAIN();
