// tools/nodelist_compiler.cpp: each input read whole, split into zones and
// nets in one pass; the zone files and the index built in memory and then
// written out.
#include "tools/nodelist_compiler.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <vector>

#include "common/nodelist_index.h"
#include "tools/settings_file_writer.h"
#include "tools/whole_file.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kZoneNetLimit = 32767;
constexpr unsigned kNodeLimit = 65535;

// `text` and `nets` grow together: each net entry holds the offset in `text` of the line that
// opens it. `netOpen` means that a net has been started and its closing ";" is still owed.
struct Zone {
  std::uint16_t number = 0;
  std::string text;  // the zone's list file
  std::vector<common::NetEntry> nets;
  bool netOpen = false;
};

// Zones keep the order in which they first appear. The map holds positions and not pointers,
// because the vector moves its elements when it grows.
struct Work {
  std::vector<Zone> zones;
  std::map<std::uint16_t, std::size_t> byNumber;
  std::vector<std::string> pointlists;
  NodelistSummary summary;
};

// A line without a comma is its own keyword, and a line that begins with a comma, an ordinary
// node, gives an empty one.
std::string_view Keyword(std::string_view line) { return line.substr(0, line.find(',')); }

// Takes the second comma-separated field, so "Host,201,Name" gives 201. The whole field must be
// digits: an empty field, a sign, a blank or trailing letters as in "20x" give nullopt, as does a
// number that overflows or exceeds the limit.
std::optional<unsigned> NumberField(std::string_view line, unsigned limit) {
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  std::string_view rest = line.substr(comma + 1);
  rest = rest.substr(0, rest.find(','));
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (ec != std::errc() || end != rest.data() + rest.size() || value > limit) return std::nullopt;
  return value;
}

// Folds A-Z alone, independent of the locale; other bytes must match exactly.
bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Calls f(line, number) for every line, carriage returns and the DOS end
// of file dropped.
template <typename F>
std::optional<std::string> ForEachLine(std::string_view text, F&& f) {
  std::size_t number = 0;
  while (!text.empty()) {
    // A last line without a newline is still delivered: find gives npos, substr takes the rest,
    // and `text` becomes empty, which ends the loop.
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Empty and comment lines are counted too, so that the number in an error text matches what an
    // editor shows.
    ++number;
    while (!line.empty() && (line.back() == '\r' || line.back() == '\x1a')) line.remove_suffix(1);
    // Whatever string f returns ends the walk, even an empty one; nullopt means go on.
    if (auto why = f(line, number)) return why;
  }
  return std::nullopt;
}

// The empty string returned from the callback serves just to stop the walk, and ForEachLine's
// result is ignored. A file with nothing but comments leaves `point` false and is read as a
// nodelist that adds nothing. "Boss," is matched with its exact case.
bool IsPointlist(std::string_view text) {
  bool point = false;
  ForEachLine(text, [&](std::string_view line, std::size_t) -> std::optional<std::string> {
    if (line.empty() || line.front() == ';') return std::nullopt;
    point = line.starts_with("Boss,");
    return std::string();  // the first real line decides
  });
  return point;
}

// Finds or adds the zone, so a zone that appears in several files is gathered into one. The new
// position is the vector's size before the push. The reference holds until the next zone is added,
// as growth may move the elements.
Zone& ZoneNumbered(Work& w, std::uint16_t number) {
  const auto [it, added] = w.byNumber.try_emplace(number, w.zones.size());
  if (added) {
    w.zones.push_back(Zone{});
    w.zones.back().number = number;
  }
  return w.zones[it->second];
}

std::optional<std::string> ReadNodelist(Work& w, const fs::path& file, std::string_view text) {
  // Starts as null for each file, so a file cannot continue the zone of the one before it without
  // its own Zone line. The pointer stays valid because zones are added just where it is
  // reassigned.
  Zone* zone = nullptr;
  return ForEachLine(text, [&](std::string_view line, std::size_t number) -> std::optional<std::string> {
    if (line.empty() || line.front() == ';') return std::nullopt;
    const std::string where = file.string() + " line " + std::to_string(number) + ": ";
    const std::string_view keyword = Keyword(line);
    const bool zoneLine = SameFolded(keyword, "Zone");
    if (zoneLine || SameFolded(keyword, "Region") || SameFolded(keyword, "Host")) {
      const auto n = NumberField(line, kZoneNetLimit);
      if (!n || *n == 0) return where + "a " + std::string(keyword) + " number of 1-32767 was expected";
      // A Zone line selects the zone and then falls through to open a net with the same number:
      // "Zone,2,A" starts net 2 of zone 2. Region and Host lines open nets in the zone already
      // selected.
      if (zoneLine) zone = &ZoneNumbered(w, static_cast<std::uint16_t>(*n));
      if (zone == nullptr) return where + "a net before the first Zone line";
      // The previous net must be closed before the offset is taken, so that the offset points at
      // the new heading. After "Zone,2,A" and its newline (9 bytes) the ";" line brings the text
      // to 11, and a Host line that follows is recorded at 11.
      if (zone->netOpen) zone->text += ";\n";
      zone->nets.push_back({static_cast<std::uint16_t>(*n), static_cast<std::uint32_t>(zone->text.size())});
      zone->netOpen = true;
      zone->text.append(line).push_back('\n');
      ++w.summary.nets;
      return std::nullopt;
    }
    // Keywords outside this list are refused and not copied as nodes, so a misspelt Host line
    // cannot put its nodes under the preceding net.
    if (!(keyword.empty() || SameFolded(keyword, "Hub") || SameFolded(keyword, "Pvt") ||
          SameFolded(keyword, "Hold") || SameFolded(keyword, "Down")))
      return where + "unknown keyword " + std::string(keyword);
    // Unlike nets, nodes may be numbered 0. The number is checked here but not stored; the line
    // itself is copied unchanged.
    if (!NumberField(line, kNodeLimit)) return where + "a node number of 0-65535 was expected";
    if (zone == nullptr || !zone->netOpen) return where + "a node before the first Zone line";
    zone->text.append(line).push_back('\n');
    ++w.summary.nodes;
    return std::nullopt;
  });
}

std::string ZoneFileName(std::uint16_t zone) {
  char name[32];
  std::snprintf(name, sizeof name, "Z%05u.NDL", static_cast<unsigned>(zone));
  return name;
}

// Pointlists are numbered from 0 in input order, so the limit of 1000 makes P999.PNT the last name
// and three digits suffice.
std::string PointFileName(std::size_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "P%03zu.PNT", n);
  return name;
}

// AkaCount comes from a stored record, so it is capped to keep the loop inside the arrays.
std::string NetworkOf(const common::SystemRecord& system, std::uint16_t zone) {
  const std::size_t count = std::min<std::size_t>(system.AkaCount, common::kMaxAkas);
  for (std::size_t i = 0; i < count; ++i)
    if (system.Aka[i].zone == zone) return system.AkaNetName[i];
  return {};
}

void Append(std::string& out, std::span<const std::byte> bytes) {
  out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The index is a 4-byte offset of the first pointlist record, 0 when there is none, then each zone
// record followed by its net entries, then the pointlist records. The first zone record, if any,
// thus starts at byte 4.
std::string BuildIndex(const Work& w, const common::SystemRecord& system) {
  std::string index(4, '\0');
  for (std::size_t i = 0; i < w.zones.size(); ++i) {
    const Zone& z = w.zones[i];
    // Worked out before the record is appended, while index.size() is still its start; adding the
    // record and its net entries gives the absolute start of the next zone. The last zone gets 0,
    // which ends the chain.
    const std::size_t next = index.size() + common::kNodelistRecordSize + z.nets.size() * common::kNetEntrySize;
    common::NodelistRecord r;
    r.zone = z.number;
    r.netCount = static_cast<std::uint16_t>(z.nets.size());
    r.next = i + 1 < w.zones.size() ? static_cast<std::uint32_t>(next) : 0;
    r.fileName = ZoneFileName(z.number);
    r.networkName = NetworkOf(system, z.number);
    Append(index, common::EncodeNodelistRecord(r));
    for (const common::NetEntry& net : z.nets) Append(index, common::EncodeNetEntry(net));
  }
  if (!w.pointlists.empty()) {
    // The pointlists form a chain of their own, also ended by 0. These records have no net
    // entries, so each successor lies exactly one record further on.
    const auto first = static_cast<std::uint32_t>(index.size());
    for (std::size_t i = 0; i < w.pointlists.size(); ++i) {
      common::NodelistRecord r;
      r.next = i + 1 < w.pointlists.size()
                   ? static_cast<std::uint32_t>(index.size() + common::kNodelistRecordSize)
                   : 0;
      r.fileName = PointFileName(i);
      Append(index, common::EncodeNodelistRecord(r));
    }
    // Fills in the placeholder, low byte first: an offset of 300 (0x12C) is stored as 2C 01 00 00.
    for (int b = 0; b < 4; ++b) index[static_cast<std::size_t>(b)] = static_cast<char>((first >> (8 * b)) & 0xFF);
  }
  return index;
}

}  // namespace

std::optional<std::string> CompileNodelist(const fs::path& systemDir, const fs::path& nodelistDir,
                                           const common::SystemRecord& system, std::span<const fs::path> files,
                                           NodelistSummary& summary) {
  Work w;
  // All input is read and checked in memory before the directory is created or a file written, so
  // each refusal up to that point leaves the disk untouched.
  for (const fs::path& file : files) {
    const auto bytes = ReadWholeFile(file);
    if (!bytes) return file.string() + ": cannot be read";
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (IsPointlist(text)) {
      if (w.pointlists.size() == 1000) return "at most 1000 pointlists";
      w.pointlists.emplace_back(text);
      continue;
    }
    if (auto why = ReadNodelist(w, file, text)) return why;
  }
  for (Zone& z : w.zones) {
    // The last net of a zone can be closed only now, since a later file may have added to the
    // zone.
    if (z.netOpen) z.text += ";\n";
    // The index stores the net count in 16 bits and text offsets in 32. No offset exceeds the
    // final text size, so checking that size covers the offsets narrowed while reading.
    if (z.nets.size() > 65535) return "zone " + std::to_string(z.number) + " has more than 65535 nets";
    if (z.text.size() > 0xFFFFFFFFu) return "zone " + std::to_string(z.number) + " is too large";
  }
  w.summary.zones = w.zones.size();
  w.summary.pointlists = w.pointlists.size();

  std::error_code ec;
  fs::create_directories(nodelistDir, ec);
  if (ec) return nodelistDir.string() + ": " + ec.message();
  std::vector<std::pair<fs::path, fs::path>> renames;
  // WriteFileBeside returns an error text on failure, so a value here means false. Targets that
  // were written are recorded for the renames, or for removal if a later one fails.
  const auto stage = [&](const fs::path& target, std::string_view text) -> bool {
    // Synced, with the access of the file it replaces, like every store file.
    if (WriteFileBeside(target, std::as_bytes(std::span(text)))) return false;
    renames.emplace_back(BesideName(target), target);
    return true;
  };
  bool written = true;
  // The && stops staging at the first failure: later files are not attempted.
  for (const Zone& z : w.zones) written = written && stage(nodelistDir / ZoneFileName(z.number), z.text);
  for (std::size_t i = 0; i < w.pointlists.size(); ++i)
    written = written && stage(nodelistDir / PointFileName(i), w.pointlists[i]);
  written = written && stage(systemDir / common::kNodelistIndexFile, BuildIndex(w, system));
  if (!written) {
    for (const auto& [temp, target] : renames) fs::remove(temp, ec);
    return "the nodelist files could not be written in " + nodelistDir.string();
  }
  // Renames follow the staging order, which is what puts the index last, after the list files it
  // names.
  for (const auto& [temp, target] : renames) {
    fs::rename(temp, target, ec);
    if (ec) return target.string() + ": " + ec.message();
  }
  // Handed over only on success; on an error the caller's summary keeps its old values.
  summary = w.summary;
  return std::nullopt;
}

}  // namespace tools
