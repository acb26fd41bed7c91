// kvix/fidonet/node_lookup.cpp: the index read in order, the zone's
// nodelist entered at its net's first line, pointlists read section by
// section.
#include "kvix/fidonet/node_lookup.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <optional>

#include "common/nodelist_index.h"
#include "platform/file/byte_order.h"

namespace kvix::fidonet {
namespace {

namespace fs = std::filesystem;

// Resolves a FidoNet address to its nodelist line by following chained records in an index file. A
// point is first looked for in the pointlists. If none has it, the search goes on by zone, net and
// node, so the same path serves nodes and unlisted points. All index reads share one stream:
// reading a zone record leaves it at that zone's net entries, which are then read in sequence. A
// nodelist is entered at the offset its net entry gives.
void Report(const LookupReports& reports, const std::string& text) {
  if (reports.error) reports.error(text);
}

// One line, carriage returns dropped, at most 132 characters kept.
bool ReadListLine(std::istream& in, std::string& line) {
  // getline fails only when nothing is left to read, so a last line without a newline still
  // counts.
  if (!std::getline(in, line)) return false;
  std::erase(line, '\r');
  if (line.size() > kNodeLineLimit) line.resize(kNodeLineLimit);
  return true;
}

bool ReadBytes(std::istream& in, std::span<std::byte> out) {
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  // A short read is a failure, so a truncated index never yields a half-filled record.
  return static_cast<std::size_t>(in.gcount()) == out.size();
}

std::optional<common::NodelistRecord> RecordAt(std::istream& in, std::uint32_t offset) {
  std::array<std::byte, common::kNodelistRecordSize> b{};
  // An earlier short read leaves the stream failed, and seekg would then do nothing; the state has
  // to be cleared first.
  in.clear();
  in.seekg(offset);
  if (!ReadBytes(in, b)) return std::nullopt;
  return common::DecodeNodelistRecord(b);
}

// The number right after the line's first comma; none when there is no
// comma or no number.
std::optional<long> NumberAfterComma(std::string_view line) {
  const std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const std::string rest(line.substr(comma + 1));
  long value = 0;
  // Scanning stops at the first character that is not part of the number, so
  // "Hub,100,Sodermalm_Hub" gives 100.
  if (std::sscanf(rest.c_str(), "%ld", &value) != 1) return std::nullopt;
  return value;
}

}  // namespace

bool FindPoint(const Address& address, const fs::path& pointlist, std::string& line, const LookupReports& reports) {
  std::ifstream in(pointlist, std::ios::binary);
  if (!in) {
    Report(reports, "%%% Can't find pointlist '" + pointlist.string() + "'.\n");
    return false;
  }
  std::array<char, 20 * 1024> buffer{};
  in.rdbuf()->pubsetbuf(buffer.data(), buffer.size());
  bool inSection = false;
  std::string text;
  while (ReadListLine(in, text)) {
    if (text.starts_with(";")) continue;
    if (text.starts_with("Boss")) {
      // A further Boss line closes the wanted section, so the points of the next boss are never
      // taken for this one's.
      if (inSection) return false;
      int zone = 0, net = 0, node = 0;
      // Skipping five characters passes "Boss" and its comma: "Boss,2:201/101" is scanned from
      // "2:201/101". All three numbers must be read for the section to open.
      if (text.size() > 5 && std::sscanf(text.c_str() + 5, "%d:%d/%d", &zone, &net, &node) == 3)
        inSection = zone == address.zone && net == address.net && node == address.node;
      continue;
    }
    if (inSection && text.starts_with(",")) {
      const auto number = NumberAfterComma(text);
      if (number && *number == address.point) {
        line = text;
        return true;
      }
    }
  }
  return false;
}

int LookupNode(const Address& address, const fs::path& systemDir, const fs::path& nodelistDir, NodeLine& result,
               const LookupReports& reports) {
  result = NodeLine{};
  const fs::path indexPath = systemDir / common::kNodelistIndexFile;
  std::error_code ec;
  if (!fs::exists(indexPath, ec)) {
    Report(reports, "%%% Can't find nodelist index.\n");
    return kNodeNotListed;
  }
  std::ifstream index(indexPath, std::ios::binary);
  std::array<std::byte, 4> head{};
  if (!index || !ReadBytes(index, head)) {
    Report(reports, "%%% Could not open nodelist index.\n");
    return kNodeNotListed;
  }
  // The head holds the offset of the first pointlist record. Zero ends both chains, which works
  // because the head itself occupies offset 0.
  const std::uint32_t pointsAt = platform::GetU32(head, 0);
  std::string found;
  bool pointFound = false;
  if (address.point != 0 && pointsAt != 0) {
    for (std::uint32_t at = pointsAt; at != 0 && !pointFound;) {
      const auto record = RecordAt(index, at);
      if (!record) break;
      pointFound = FindPoint(address, nodelistDir / record->fileName, found, reports);
      at = record->next;
    }
  }
  // The result starts at the broadest miss and narrows as zone, net and node are found. A point
  // already found stays found even if its zone is not in the index.
  int r = pointFound ? kNodeFound : kZoneNotListed;
  for (std::uint32_t at = common::kFirstZoneRecordAt; at != 0;) {
    const auto zone = RecordAt(index, at);
    if (!zone) break;
    if (zone->zone != address.zone) {
      at = zone->next;
      continue;
    }
    result.networkName = zone->networkName;
    // The zone was needed only for the network name once a pointlist has supplied the line.
    if (pointFound) break;
    r = kNetNotListed;
    for (std::uint16_t i = 0; i < zone->netCount; ++i) {
      std::array<std::byte, common::kNetEntrySize> b{};
      // This continues right where RecordAt stopped, so no other index read may come between the
      // zone record and this loop.
      if (!ReadBytes(index, b)) break;
      const common::NetEntry net = common::DecodeNetEntry(b);
      if (net.net != address.net) continue;
      r = kNodeNotListed;
      const fs::path listPath = nodelistDir / zone->fileName;
      std::ifstream list(listPath, std::ios::binary);
      if (!list) {
        Report(reports, "%%% Can't find nodelist '" + listPath.string() + "'.\n");
        break;
      }
      list.seekg(net.offset);
      std::string text;
      // The net's own first line is taken off here. It answers for node 0, and the loop below
      // cannot mistake its net number for a node number.
      if (!ReadListLine(list, text)) break;
      if (reports.searching) reports.searching();
      if (address.node == 0) {
        found = text;
        r = kNodeFound;
      } else {
        while (ReadListLine(list, text) && text != ";") {
          const auto number = NumberAfterComma(text);
          if (number && *number >= 0 && *number == address.node) {
            found = text;
            r = kNodeFound;
            break;
          }
        }
      }
      if (reports.searched) reports.searched();
      break;
    }
    break;
  }
  if (r == kNodeFound) result.line = found;
  return r;
}

}  // namespace kvix::fidonet
