// benchmarks/repair/repair_bench.cpp: fixGit on stores of 16000 and 65000
// texts (3 receivers and 2 comments each, over 250 conferences), beside the
// time to read "dat/msghdr.dat" twice front to back, the least any two-pass
// repair can cost.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>

#include "common/conference_store.h"
#include "common/file_access.h"
#include "common/lock_files.h"
#include "common/name_table.h"
#include "common/store_repair.h"
#include "common/system_file.h"
#include "common/text_header.h"
#include "common/text_store.h"
#include "common/user_record.h"
#include "common/user_store.h"
#include "platform/file/byte_order.h"

namespace {

using namespace common;

constexpr std::uint16_t kConfs = 250;

// Builds the store in a fresh directory and makes it the current one.
std::filesystem::path MakeStore(std::uint16_t count) {
  std::random_device device;
  // The count and a random number go into the name, so runs are unlikely to meet in one directory.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("kvix-repair-bench-" + std::to_string(count) + "-" + std::to_string(device()));
  std::filesystem::create_directories(dir / "dat");
  std::filesystem::create_directories(dir / "spool");
  // The store's file names are relative, as "dat/msghdr.dat" is, so this must come before the
  // first file is created. The caller has to save its own directory beforehand and go back to it.
  std::filesystem::current_path(dir);
  CreateUserFiles(DefaultUserRecord());
  CreateConferenceFiles();
  CreateTextFiles();
  NameTable names;
  Creat(kNamesFile);
  {
    File f = Open(kNamesFile, OpenMode::kWriteOnly);
    Write(f, names.Encode());
  }
  ConferenceStore confs(names);
  for (std::uint16_t n = kFirstConference; n < kFirstConference + kConfs; ++n) {
    names.SetName(n, "M" + std::to_string(n));
    ConferenceRecord c;
    (void)confs.LoadConf(n, c, kConfRecord);
    c.ConfFlags = 0;
    c.ConfDirty = kConfRecordChanged;
    confs.ucSaveConf(n, c, true);
  }
  SystemRecord system;
  system.DataVersion = kDataVersion;
  system.GitCapacity = 65535;
  system.TopConf = kFirstConference + kConfs - 1;
  system.TextCount = count;
  // Text numbers run from 1 to count, so with 16000 texts the next one is 16001.
  system.NextText = count + 1u;
  Git git(system.GitCapacity);
  std::vector<std::byte> headers(std::size_t{count} * kTextHeaderSize);
  for (std::uint16_t i = 0; i < count; ++i) {
    TextHeader h;
    h.Gn = i + 1u;
    h.RcvCount = 3;
    // The steps of 83 keep the three receivers distinct modulo 250: the text at i = 200 goes to
    // conference offsets 200, 33 and 116.
    for (std::uint16_t r = 0; r < 3; ++r)
      h.Rcv[r] = static_cast<std::uint16_t>(kFirstConference + (i + 83 * r) % kConfs);
    h.Parent = i == 0 ? kNoParent : static_cast<std::uint16_t>(i - 1);
    for (std::uint16_t k = 0; k < 2 && i + k + 1 < count; ++k) h.Rpl[k] = static_cast<std::uint16_t>(i + k + 1);
    // Matches the bound of the loop above: two comments for most texts, one for the last but one
    // and none for the last.
    h.RplCount = static_cast<std::uint16_t>(std::min(2, count - i - 1));
    const auto bytes = EncodeTextHeader(h);
    std::copy(bytes.begin(), bytes.end(), headers.begin() + std::size_t{i} * kTextHeaderSize);
    // Position i holds text number i + 1, the same position its header has in the file; positions
    // from count up are not set here.
    git.Set(i, h.Gn);
  }
  {
    File f = Open(kMsgHdrFile, OpenMode::kWriteOnly);
    Write(f, headers);
  }
  Creat(std::string(kSystemFile));
  SaveSystem(system, &git);
  return dir;
}

void BM_FixGit(benchmark::State& state) {
  const auto count = static_cast<std::uint16_t>(state.range(0));
  const auto home = std::filesystem::current_path();
  const auto dir = MakeStore(count);
  // Loaded only now because MakeStore has made the new store the current directory.
  const NameTable names = NameTable::Load();
  // Both callbacks drop their text, so the figure holds no output cost.
  const RepairOutput quiet{[](std::string_view) {}, [](std::string_view) {}};
  LoadedSystem loaded{};
  {
    File sys = Open(kSystemFile, OpenMode::kReadOnly);
    std::array<std::byte, kSystemRecordSize> raw{};
    Get(sys, raw, 0);
    loaded.record = DecodeSystem(raw);
    loaded.git = *ReadGit(sys, loaded.record.GitCapacity);
  }
  // The store is built once, outside the loop: the first iteration meets it as built, later ones
  // as the previous repair left it.
  for (auto _ : state) fixGit(loaded.record, loaded.git, names, quiet);
  state.counters["texts"] = count;
  // Step out before the directory is removed; the next benchmark reads the current path at its
  // start and needs one that exists.
  std::filesystem::current_path(home);
  std::filesystem::remove_all(dir);
}

void BM_ReadHeadersTwice(benchmark::State& state) {
  const auto count = static_cast<std::uint16_t>(state.range(0));
  const auto home = std::filesystem::current_path();
  const auto dir = MakeStore(count);
  // Reads 512 headers at a time, so 65000 texts take about 127 full reads a pass.
  std::vector<std::byte> block(512 * kTextHeaderSize);
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      // Opened anew for each pass, which puts the second one back at the front.
      File f = Open(kMsgHdrFile, OpenMode::kReadOnly);
      std::size_t total = 0;
      while (const std::size_t got = Read(f, block)) total += got;
      benchmark::DoNotOptimize(total);
    }
  }
  std::filesystem::current_path(home);
  std::filesystem::remove_all(dir);
}

BENCHMARK(BM_ReadHeadersTwice)->Arg(16000)->Arg(65000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FixGit)->Arg(16000)->Arg(65000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
