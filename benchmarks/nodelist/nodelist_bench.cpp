// The nodelist compiler and the address lookup on a generated nodelist of
// 40 000 lines (4 zones, 50 nets each, 200 nodes a net, with hubs, private
// and down nodes among them): the setup program's whole run as the sysop
// starts it, the compilation alone, and a lookup of a node in the last net
// of the last zone as the address prompt makes it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/system_record.h"
#include "kvix/fidonet/node_lookup.h"
#include "platform/process/run_program.h"
#include "tools/nodelist_compiler.h"

namespace {

namespace fs = std::filesystem;

constexpr int kZones = 4, kNets = 50, kNodes = 200;

struct Fixture {
  fs::path root = fs::temp_directory_path() / "kvix_nodelist_bench";
  fs::path store = root / "board";
  fs::path list = root / "NODELIST.999";
  fs::path setup = fs::path(BBS_BINARY_DIR) / "bin" / "kvixsetup";
  std::size_t lines = 0;

  Fixture() {
    fs::remove_all(root);
    fs::create_directories(root);
    platform::RunProgram({setup.string(), {"init", store.string()}});
    std::ofstream out(list, std::ios::binary);
    out << ";A Generated nodelist for measurements\r\n;\r\n";
    for (int z = 1; z <= kZones; ++z) {
      out << "Zone," << z << ",Zone_" << z << ",Somewhere,Coordinator_" << z << ",-Unpublished-,300,CM\r\n";
      ++lines;
      for (int n = 1; n <= kNets; ++n) {
        out << "Host," << (100 + n) << ",Net_" << n << ",Town_" << n << ",Host_Sysop,1-555-" << n
            << "-0,33600,CM,XA,IBN\r\n";
        ++lines;
        for (int node = 1; node < kNodes; ++node) {
          const char* keyword = node % 50 == 0 ? "Hub" : node % 17 == 0 ? "Pvt" : node % 31 == 0 ? "Down" : "";
          out << keyword << "," << node << ",System_" << node << ",Town_" << n << ",Sysop_" << node << ",1-555-"
              << n << "-" << node << ",33600," << (node % 2 ? "CM,XA,IBN" : "XA,IBN:binkp.example.org") << "\r\n";
          ++lines;
        }
      }
    }
  }
  ~Fixture() { fs::remove_all(root); }
};

Fixture& Shared() {
  static Fixture f;
  return f;
}

void BM_KvixsetupNodelist(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) platform::RunProgram({f.setup.string(), {"nodelist", f.store.string(), f.list.string()}});
  state.counters["lines"] = static_cast<double>(f.lines);
}
BENCHMARK(BM_KvixsetupNodelist)->Unit(benchmark::kMillisecond);

void BM_CompileNodelist(benchmark::State& state) {
  Fixture& f = Shared();
  common::SystemRecord system;
  const std::vector<fs::path> files = {f.list};
  for (auto _ : state) {
    tools::NodelistSummary s;
    benchmark::DoNotOptimize(tools::CompileNodelist(f.store, f.store / "nodelist", system, files, s));
  }
  state.counters["lines"] = static_cast<double>(f.lines);
}
BENCHMARK(BM_CompileNodelist)->Unit(benchmark::kMillisecond);

void BM_LookupNode(benchmark::State& state) {
  Fixture& f = Shared();
  common::SystemRecord system;
  const std::vector<fs::path> files = {f.list};
  tools::NodelistSummary s;
  tools::CompileNodelist(f.store, f.store / "nodelist", system, files, s);
  const kvix::fidonet::Address last{kZones, 100 + kNets, kNodes - 1, 0};
  for (auto _ : state) {
    kvix::fidonet::NodeLine line;
    benchmark::DoNotOptimize(kvix::fidonet::LookupNode(last, f.store, f.store / "nodelist", line, {}));
  }
}
BENCHMARK(BM_LookupNode)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
