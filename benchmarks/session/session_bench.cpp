// benchmarks/session/session_bench.cpp: how long a caller waits in a board
// session on a full store (500 users, 200 conferences, 60 000 texts): from
// the password to the first prompt, and from RETURN to the next prompt for
// "lista nyheter" and "nästa möte", and 500 RETURNs of reading, over a real
// line (lined on loopback, kvix -p1 -b38400). The targets are 20 ms and 5 ms,
// and for a RETURN of reading a median under 2 ms and none over 5 ms, on the
// full store and on one with 6 000 texts alike. On the search store (the same
// texts with about 90 MB of bodies): "textsök" for a word, against `grep -c`
// over the body file in the same run (target: within 3 x grep), and "lista
// texter" in a conference of 2 000 texts (the first line within 5 ms).
//
// Every figure is the caller's own wall clock (manual time): the board's
// start, the dialling and the hang-up of each call are outside it. The store
// is built once into a cache (KVIX_BENCH_CACHE, else the build directory)
// and copied to a scratch directory per run, so logins never change it.
//
// KVIX_BENCH_KEEP=1 keeps the scratch directory with the board's console
// output and the first reply of each command.
//
// Run: cmake --build <build> --target session_bench && <build>/bin/session_bench
//      (or the target session_bench_run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "benchmarks/session/bench_call.h"
#include "benchmarks/session/bench_store.h"
#include "platform/console/cp437_literal.h"
#include "platform/process/run_program.h"

namespace {

using namespace platform::cp437_literals;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path Bin(const char* name) { return fs::path(BBS_BINARY_DIR) / "bin" / name; }

// The login prompts come in the 7-bit Swedish set, before the user's own.
constexpr char kNamePrompt[] = "Anv{ndarnamn: ";
constexpr char kPasswordPrompt[] = "L|senord    : ";
constexpr char kListNews[] = "lista nyheter";
constexpr const char* kNextConference = "nästa möte"_cp437;
// The news list's last line for the built store: its unread texts and the
// conferences (and mailbox) that have any, counted from the builder's rules.
constexpr const char* kNewsTotal = "Totalt 22262 texter i 135 möten."_cp437;
constexpr double kLoginTargetMs = 20;
constexpr double kCommandTargetMs = 5;
// Reading with RETURN: median under 2 ms, no RETURN over 5 ms.
constexpr double kReturnWorstTargetMs = 5;
// Every body of the built store starts so; a move names the conference.
constexpr char kBodyStart[] = "Hej alla!";
constexpr char kMovedTo[] = "Du befinner dig i ";

// One scratch copy of a cached store with lined serving it, for the run:
// the full store, or a smaller one for the reading session's comparison.
class Board {
 public:
  static Board* Get(std::uint32_t texts = bench::kTexts, std::size_t bodyBytes = 0) {
    // Each ends with the program: lined is stopped and the scratch copy removed.
    static std::map<std::pair<std::uint32_t, std::size_t>, std::unique_ptr<Board>> boards;
    auto [at, made] = boards.try_emplace({texts, bodyBytes});
    if (made) {
      at->second = std::make_unique<Board>();
      if (!at->second->Open(texts, bodyBytes)) at->second.reset();
    }
    return at->second.get();
  }
  ~Board() {
    driver_.reset();
    if (std::getenv("KVIX_BENCH_KEEP")) {
      std::fprintf(stderr, "the run's store, console and replies are in %s\n", work_.c_str());
      return;
    }
    std::error_code ignored;
    fs::remove_all(work_, ignored);
  }
  const fs::path& Work() const { return work_; }
  const fs::path& Store() const { return store_; }
  std::uint16_t Port() const { return driver_->TcpPort(); }

 private:
  bool Open(std::uint32_t texts, std::size_t bodyBytes) {
    const char* cacheEnv = std::getenv("KVIX_BENCH_CACHE");
    const fs::path cacheRoot = cacheEnv ? fs::path(cacheEnv) : fs::path(BBS_BINARY_DIR) / "benchmarks/session/cache";
    const auto cached = bench::CachedStore(cacheRoot, Bin("kvixsetup"), texts, bodyBytes);
    if (!cached) return false;
    std::random_device random;
    work_ = fs::temp_directory_path() / ("kvix-session-bench-" + std::to_string(random()));
    store_ = work_ / "board";
    std::error_code ec;
    fs::create_directories(work_, ec);
    fs::copy(*cached, store_, fs::copy_options::recursive, ec);
    if (ec) {
      std::fprintf(stderr, "could not copy the store: %s\n", ec.message().c_str());
      return false;
    }
    driver_.emplace(store_, Bin("lined"));
    if (!driver_->Start()) {
      std::fprintf(stderr, "lined did not start for %s\n", store_.c_str());
      return false;
    }
    return true;
  }
  fs::path work_, store_;
  std::optional<bench::LineDriver> driver_;
};

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// The caller's waits, for the median and the worst beside the mean: a target
// is a promise about every prompt, and one slow turn hides in an average.
class Waits {
 public:
  void Add(benchmark::State& state, double seconds) {
    state.SetIterationTime(seconds);
    all_.push_back(seconds);
  }
  void Report(benchmark::State& state, double targetMs) {
    if (all_.empty()) return;
    std::sort(all_.begin(), all_.end());
    const auto ms = [](double s) { return s * 1000.0; };
    state.counters["median_ms"] = ms(all_[all_.size() / 2]);
    state.counters["p90_ms"] = ms(all_[all_.size() * 9 / 10]);
    state.counters["max_ms"] = ms(all_.back());
    state.counters["over_target"] =
        static_cast<double>(std::count_if(all_.begin(), all_.end(), [&](double s) { return ms(s) > targetMs; }));
  }

 private:
  std::vector<double> all_;
};

// Dials in and gives the name; returns at the password prompt.
bool ReachPassword(bench::BoardCall& call) {
  return call.DialAndStart({"-p1", "-b38400"}) && call.WaitFor(kNamePrompt) &&
         (call.Send(std::string(bench::kBenchUserName) + "\r"), call.WaitFor(kPasswordPrompt));
}

// Seconds from the password's RETURN to the first prompt.
std::optional<double> LogIn(bench::BoardCall& call, std::string* prompt) {
  if (!ReachPassword(call)) return std::nullopt;
  call.Send(bench::kBenchPassword);
  const Clock::time_point sent = Clock::now();
  call.Send("\r");
  if (!call.WaitForPrompt(10000, prompt)) return std::nullopt;
  return Seconds(sent);
}

void Fail(benchmark::State& state, const bench::BoardCall& call, const char* what) {
  const std::string message = std::string(what) + "; the board sent: \"" + call.Unconsumed().substr(0, 400) + "\"";
  state.SkipWithError(message.c_str());
}

void BM_FirstPromptAfterPassword(benchmark::State& state) {
  Board* board = Board::Get();
  if (!board) return state.SkipWithError("no store or no line driver");
  std::string prompt;
  Waits waits;
  for (auto _ : state) {
    bench::BoardCall call(board->Work(), board->Store(), Bin("kvix"), board->Port());
    const auto took = LogIn(call, &prompt);
    if (!took) return Fail(state, call, "no prompt after the password");
    waits.Add(state, *took);
    if (state.iterations() == 0)
      std::ofstream(board->Work() / "reply-login.txt", std::ios::binary) << call.LastReply();
    // The user asked for the news at login, so the first prompt follows them.
    if (call.LastReply().find(kNewsTotal) == std::string::npos)
      return Fail(state, call, "the login did not list the news");
    call.HangUp();
  }
  waits.Report(state, kLoginTargetMs);
  state.SetLabel(prompt);
}

// One call; each iteration types the command, waits for its echo, then
// times RETURN to the next prompt.
void RunCommand(benchmark::State& state, const char* name, const std::string& typed, const char* mustShow) {
  Board* board = Board::Get();
  if (!board) return state.SkipWithError("no store or no line driver");
  bench::BoardCall call(board->Work(), board->Store(), Bin("kvix"), board->Port());
  if (!LogIn(call, nullptr)) return Fail(state, call, "no prompt after the password");
  std::string prompt;
  Waits waits;
  bool first = true;
  for (auto _ : state) {
    call.Send(typed);
    if (!call.WaitFor(typed)) return Fail(state, call, "the command was not echoed");
    const Clock::time_point sent = Clock::now();
    call.Send("\r");
    if (!call.WaitForPrompt(10000, &prompt)) return Fail(state, call, "no prompt after the command");
    waits.Add(state, Seconds(sent));
    if (first) {
      // What the caller saw the first time, kept for a look when a figure surprises.
      std::ofstream(board->Work() / ("reply-" + std::string(name) + ".txt"), std::ios::binary) << call.LastReply();
      first = false;
    }
    if (mustShow && call.LastReply().find(mustShow) == std::string::npos)
      return Fail(state, call, "the command did not answer as expected");
  }
  waits.Report(state, kCommandTargetMs);
  state.SetLabel(prompt);
}

void BM_ListNews(benchmark::State& state) { RunCommand(state, "lista-nyheter", kListNews, kNewsTotal); }
void BM_NextConference(benchmark::State& state) { RunCommand(state, "nasta-mote", kNextConference, nullptr); }

// RETURN after RETURN from the first prompt: the next unread comment or text
// shown, or the move to the next conference with news, and the prompt back.
// The same walk on the full store and on one a tenth of its size: what a
// RETURN costs must not grow with the store. Registered last, because it
// marks texts read in the run's copy of the store.
void BM_ReadingReturn(benchmark::State& state) {
  const auto texts = static_cast<std::uint32_t>(state.range(0));
  Board* board = Board::Get(texts);
  if (!board) return state.SkipWithError("no store or no line driver");
  bench::BoardCall call(board->Work(), board->Store(), Bin("kvix"), board->Port());
  if (!LogIn(call, nullptr)) return Fail(state, call, "no prompt after the password");
  std::string prompt;
  Waits waits;
  std::size_t textsShown = 0;
  for (auto _ : state) {
    const Clock::time_point sent = Clock::now();
    call.Send("\r");
    if (!call.WaitForPrompt(10000, &prompt)) return Fail(state, call, "no prompt after RETURN");
    waits.Add(state, Seconds(sent));
    if (call.LastReply().find(kBodyStart) != std::string::npos) ++textsShown;
    else if (call.LastReply().find(kMovedTo) == std::string::npos)
      return Fail(state, call, "RETURN showed neither a text nor the next conference");
  }
  waits.Report(state, kReturnWorstTargetMs);
  state.counters["texts_shown"] = static_cast<double>(textsShown);
  state.SetLabel(prompt);
}

// "textsök" for a word over the search store (60 000 texts, about 90 MB of
// bodies): RETURN after choice 6 to the first progress line and to the
// prompt, and in the same run, alternating, `grep -c` for the same word over
// "dat/msgtxt.dat" (through a shell whose own start is measured alone and
// taken off). Target: the whole search within 3 x grep.
constexpr const char* kSearchPrompt = "Välj 1-6 : "_cp437;
constexpr const char* kSearchTextPrompt = "Text att söka efter: "_cp437;
constexpr char kFirstProgress[] = "  100 av ";
constexpr double kSearchRatioTarget = 3.0;

double RunSeconds(const std::string& script) {
  const Clock::time_point start = Clock::now();
  platform::RunProgram({"/bin/sh", {"-c", script}});
  return Seconds(start);
}

void BM_TextSearch(benchmark::State& state) {
  Board* board = Board::Get(bench::kTexts, bench::kSearchBodyBytes);
  if (!board) return state.SkipWithError("no store or no line driver");
  bench::BoardCall call(board->Work(), board->Store(), Bin("kvix"), board->Port());
  if (!LogIn(call, nullptr)) return Fail(state, call, "no prompt after the password");
  const std::string bodies = (board->Store() / "dat" / "msgtxt.dat").string();
  // Not to /dev/null: grep then stops at the first match.
  const std::string count = (board->Work() / "grep-count.txt").string();
  const std::string grep =
      "LC_ALL=C exec grep -c " + std::string(bench::kSearchWord) + " '" + bodies + "' >'" + count + "'";
  const std::string shellAlone = "exec true >'" + count + "'";
  std::vector<double> first, grepTimes;
  Waits waits;
  const std::string expected = "Valde " + std::to_string(bench::kTexts / bench::kSearchWordEvery) + " texter.";
  for (auto _ : state) {
    call.Send("textsök\r"_cp437);
    if (!call.WaitFor(kSearchPrompt)) return Fail(state, call, "no search screen");
    call.Send("1\r");
    if (!call.WaitFor(kSearchTextPrompt)) return Fail(state, call, "no question for the text");
    call.Send(std::string(bench::kSearchWord) + "\r");
    if (!call.WaitFor(kSearchPrompt)) return Fail(state, call, "no search screen after the text");
    call.Send("6");
    if (!call.WaitFor("6")) return Fail(state, call, "the choice was not echoed");
    const Clock::time_point sent = Clock::now();
    call.Send("\r");
    if (!call.WaitFor(kFirstProgress, 60000)) return Fail(state, call, "no progress line");
    first.push_back(Seconds(sent));
    if (!call.WaitForPrompt(60000)) return Fail(state, call, "no prompt after the search");
    waits.Add(state, Seconds(sent));
    if (call.LastReply().find(expected) == std::string::npos) return Fail(state, call, "the search missed hits");
    grepTimes.push_back(std::max(0.0, RunSeconds(grep) - RunSeconds(shellAlone)));
  }
  if (first.empty()) return;
  std::sort(first.begin(), first.end());
  std::sort(grepTimes.begin(), grepTimes.end());
  const double grepMs = grepTimes[grepTimes.size() / 2] * 1000.0;
  waits.Report(state, kSearchRatioTarget * grepMs);  // over_target: searches slower than 3 x grep
  state.counters["first_line_ms"] = first[first.size() / 2] * 1000.0;
  state.counters["grep_ms"] = grepMs;
  state.counters["ratio_to_grep"] = state.counters["median_ms"] / grepMs;
}

// "lista texter" in the 2 000-text conference: RETURN to the first text line
// (target 5 ms; the benchmark's time and counters) and to the prompt.
constexpr double kFirstListLineTargetMs = 5;

void BM_ListTexts(benchmark::State& state) {
  Board* board = Board::Get(bench::kTexts, bench::kSearchBodyBytes);
  if (!board) return state.SkipWithError("no store or no line driver");
  bench::BoardCall call(board->Work(), board->Store(), Bin("kvix"), board->Port());
  if (!LogIn(call, nullptr)) return Fail(state, call, "no prompt after the password");
  call.Send("gå stora\r"_cp437);
  if (!call.WaitForPrompt(10000)) return Fail(state, call, "no prompt after the move");
  std::vector<double> whole;
  Waits waits;
  for (auto _ : state) {
    call.Send("lista texter");
    if (!call.WaitFor("lista texter")) return Fail(state, call, "the command was not echoed");
    const Clock::time_point sent = Clock::now();
    call.Send("\r");
    // The newest text's line: its number, then the size.
    if (!call.WaitFor("kB", 10000)) return Fail(state, call, "no text line");
    waits.Add(state, Seconds(sent));
    if (!call.WaitForPrompt(10000)) return Fail(state, call, "no prompt after the list");
    whole.push_back(Seconds(sent));
  }
  // The figures are the first line's; the whole list's median beside them.
  waits.Report(state, kFirstListLineTargetMs);
  if (whole.empty()) return;
  std::sort(whole.begin(), whole.end());
  state.counters["whole_list_ms"] = whole[whole.size() / 2] * 1000.0;
}

BENCHMARK(BM_FirstPromptAfterPassword)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ListNews)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_NextConference)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_TextSearch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ListTexts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ReadingReturn)
    ->Arg(bench::kTexts / 10)
    ->Arg(bench::kTexts)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(500);

}  // namespace

BENCHMARK_MAIN();
