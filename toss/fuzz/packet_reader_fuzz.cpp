// Feeds arbitrary bytes to the tosser's readers of outside input, chosen by
// the first byte: a received packet (header, message headers, strings,
// text, kludges, origin, SEEN-BY and PATH lines), a stored message of the
// netmail directory, or a bundle whose archiver is to be recognised.
// The store is full from the start, so no text is written; the stored
// messages an input makes (receipts) go to a scratch directory emptied
// after each input.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <filesystem>

#include "toss/archiver.h"
#include "toss/packet_header.h"
#include "toss/packet_reader.h"
#include "toss/toss_context.h"
#include "toss/toss_log.h"

namespace {

const std::filesystem::path& ScratchDirectory() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / "toss_fuzz_scratch";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

void EmptyScratch() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(ScratchDirectory(), ec))
    std::filesystem::remove_all(e.path(), ec);
}

toss::TossContext& Context() {
  static toss::TossContext* ctx = [] {
    auto* c = new toss::TossContext;
    toss::SetConsoleOutput(false);
    toss::SetLogDirectory("/nonexistent/");  // log lines are formatted, then dropped
    c->store.system.DataVersion = 7;
    c->store.system.AkaCount = 2;
    c->store.system.Aka[0] = {2, 201, 100, 0};
    c->store.system.Aka[1] = {2, 201, 100, 1};
    c->store.system.TopConf = 520;
    c->store.system.TopUser = 10;
    c->store.system.GitCapacity = 0;  // full: SaveImported refuses before any write
    c->store.lowerNames = {"", "sysop"};
    c->netmailDir = ScratchDirectory().string() + "/";
    c->setup.archivers = {{0, "ZIP", "504b0304", "", ""}, {-22, "END", "504b0506", "", ""},
                          {2, "LHA", "2d6c68", "", ""}, {1 << 30, "FAR", "00", "", ""}};
    c->setup.links.resize(2);
    c->setup.links[0].address = {2, 201, 200, 0};
    c->setup.links[1].address = {2, 201, 300, 5};
    c->setup.links[1].Fakenet = 31000;
    toss::Area a;
    a.conference = 513;
    a.tag = "SWE.TEST";
    a.distribution = {0};
    a.flags = toss::kAreaConvertSevenBit;
    c->areas.SetAreas({a});
    return c;
  }();
  return *ctx;
}

void ReadAsStoredMessage(toss::TossContext& ctx, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (f == nullptr) return;
  {
    toss::PacketReader reader(ctx);
    toss::PacketStream in(f);
    (void)reader.ReadStoredMessage(in);
  }
  std::fclose(f);
  EmptyScratch();
}

void ReadAsBundle(toss::TossContext& ctx, const std::uint8_t* data, std::size_t size) {
  const auto path = ScratchDirectory() / "bundle.MO0";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  (void)toss::ArchiverOf(path, ctx.setup.archivers);
  EmptyScratch();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  toss::TossContext& ctx = Context();
  if (size == 0) return 0;
  const std::uint8_t mode = data[0] % 3;
  ++data;
  --size;
  if (mode == 1) {
    ReadAsStoredMessage(ctx, data, size);
    return 0;
  }
  if (mode == 2) {
    ReadAsBundle(ctx, data, size);
    return 0;
  }
  std::FILE* f = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
  if (f == nullptr) return 0;
  std::array<std::byte, toss::kPacketHeaderSize> header{};
  if (std::fread(header.data(), 1, header.size(), f) == header.size()) {
    const auto& sys = ctx.store.system;
    const toss::PacketAddresses a =
        toss::WorkOutAddresses(header, ctx.setup.links, std::span(sys.Aka).first(sys.AkaCount));
    ctx.packetOrigin = a.origin;
    ctx.packetLink = a.linkIndex >= 0 ? a.linkIndex : 0;  // read every packet as if accepted
    toss::PacketReader reader(ctx);
    (void)reader.ReadMessages(f, a.akaIndex);
  }
  std::fclose(f);
  return 0;
}
