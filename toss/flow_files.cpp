// toss/flow_files.cpp: busy flags and flow-file lines; see flow_files.h.
#include "toss/flow_files.h"

#include <cerrno>
#include <cstdio>
#include <set>
#include <utility>

#include "toss/toss_context.h"
#include "toss/toss_log.h"

namespace toss {
namespace {

namespace fs = std::filesystem;

// What our flags hold, so that one left by a killed run is known as ours.
constexpr std::string_view kFlagText = "kvix toss\n";

bool IsFlowPrefix(char c) { return c == '^' || c == '#' || c == '~' || c == '-' || c == '!' || c == '@'; }

// The flags this process holds: a flag with our text that is not one of
// them was left by a run that did not end.
std::set<std::string>& HeldFlags() {
  static std::set<std::string> held;
  return held;
}

// "" for anything but a readable regular file (a flow file can be anything
// a sysop or a mailer left).
std::string ReadText(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(p, ec)) return {};
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (f == nullptr) return {};
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
  std::fclose(f);
  return text;
}

// The CR and one prefix character are removed, so "^/out/a.pkt" and "/out/a.pkt" are the same
// entry to the callers. A last line without a newline counts, and lines left empty are dropped.
std::vector<std::string> FlowLines(const fs::path& flowFile) {
  std::vector<std::string> lines;
  const std::string text = ReadText(flowFile);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && IsFlowPrefix(line.front())) line.erase(0, 1);
    if (!line.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

// With /out/ and home zone 2, 2:201/100 gives /out/00c90064, its point 5 gives
// /out/00c90064.pnt/00000005, and 3:201/100 gives /out.003/00c90064. The trailing slash goes first
// so that the zone is added to the directory's own name. Zone 0 counts as the home zone.
std::string FlowFileBase(std::string_view outboundDir, std::uint16_t homeZone, const common::FidoAddress& link) {
  std::string dir(outboundDir);
  if (link.zone != homeZone && link.zone != 0) {
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    char zone[8];
    std::snprintf(zone, sizeof zone, ".%03x", link.zone);
    dir += zone;
    dir += '/';
  }
  char name[32];
  std::snprintf(name, sizeof name, "%04x%04x", link.net, link.node);
  if (link.point == 0) return dir + name;
  char point[16];
  std::snprintf(point, sizeof point, "/0000%04x", link.point);
  return dir + name + ".pnt" + point;
}

std::string LinkFlowBase(const TossContext& ctx, const common::FidoAddress& link) {
  const common::SystemRecord& sys = ctx.store.system;
  // Without an address of our own the link's zone serves as home, so no zone suffix is added.
  const std::uint16_t homeZone = sys.AkaCount > 0 ? sys.Aka[0].zone : link.zone;
  fs::path outbound = (ctx.outboundDir.empty() ? fs::current_path() : fs::absolute(ctx.outboundDir)).lexically_normal();
  std::string dir = outbound.string();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return FlowFileBase(dir, homeZone, link);
}

// The x in the open mode makes creation fail when the file exists, so only one program can get the
// flag. The second attempt is for the case where the first one removed a flag left by a killed
// run.
std::optional<LinkBusyFlag> LinkBusyFlag::Take(const std::string& base) {
  std::error_code ec;
  fs::create_directories(fs::path(base).parent_path(), ec);
  const std::string path = base + ".bsy";
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (std::FILE* f = std::fopen(path.c_str(), "wbx")) {
      // A flag without its full text could not be known as ours later, so a failed write or close
      // removes it again.
      const bool written = std::fwrite(kFlagText.data(), 1, kFlagText.size(), f) == kFlagText.size();
      if (std::fclose(f) == 0 && written) {
        HeldFlags().insert(path);
        return LinkBusyFlag(path);
      }
      fs::remove(path, ec);
      return std::nullopt;
    }
    // The order matters: errno is tested before ReadText can change it, and a flag in HeldFlags is
    // refused although it has our text, since this process still holds it.
    if (errno != EEXIST || HeldFlags().contains(path) || ReadText(path) != kFlagText) return std::nullopt;
    fs::remove(path, ec);  // ours, from a run that did not end
  }
  return std::nullopt;
}

// The source's path is emptied so that its destructor does not remove the file the new object now
// holds.
LinkBusyFlag::LinkBusyFlag(LinkBusyFlag&& other) noexcept : path_(std::exchange(other.path_, {})) {}

LinkBusyFlag::~LinkBusyFlag() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove(path_, ec);
  HeldFlags().erase(path_);
}

bool LinkIsBusy(const std::string& base) {
  std::error_code ec;
  return fs::exists(base + ".bsy", ec);
}

bool FlowFileLists(const fs::path& flowFile, const fs::path& file) {
  // Compared as text after normalising, so /out/./a.pkt matches /out/a.pkt; symbolic links are not
  // resolved.
  const std::string want = file.lexically_normal().string();
  for (const std::string& line : FlowLines(flowFile))
    if (fs::path(line).lexically_normal().string() == want) return true;
  return false;
}

std::vector<fs::path> FlowFileEntries(const fs::path& flowFile) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const std::string& line : FlowLines(flowFile))
    if (fs::is_regular_file(line, ec)) out.emplace_back(line);
  return out;
}

// heldFlag is not read; the parameter makes the caller have a flag object to pass.
bool ListInFlowFile([[maybe_unused]] const LinkBusyFlag& heldFlag, const fs::path& flowFile, char prefix,
                    const fs::path& file) {
  // A listed file keeps the prefix it has, even when another one is asked for.
  if (FlowFileLists(flowFile, file)) return true;
  std::string line;
  if (prefix != '\0') line.push_back(prefix);
  line += file.string() + "\n";
  std::FILE* f = std::fopen(flowFile.c_str(), "ab");
  bool written = f != nullptr && std::fwrite(line.data(), 1, line.size(), f) == line.size();
  // fclose stands first so that the stream is closed even after a short write; its result counts
  // because buffered bytes may reach the file only then.
  if (f != nullptr) written = std::fclose(f) == 0 && written;
  if (!written) TossLog("%%%%%% Could not write '%s'.\r\n", flowFile.string().c_str());
  return written;
}

}  // namespace toss
