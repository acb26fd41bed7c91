// kvix/fidonet/node_lookup.h: finding a node or point through the nodelist
// index "dat/nlidx.dat" and the nodelist and pointlist files it names.
//
// Results: 0 found, 1 the net is listed but not the node (also any index or
// nodelist file that cannot be read), 2 the zone is not in the index, 3 the
// net is not listed in that zone.
// Invariants:
//  1. Nothing is cached: every lookup reads the index and the lists afresh.
//  2. Only the wanted net's lines of a nodelist are read: the index points
//     at the net's first line and the line ";" (or the end) closes it.
//  3. A point no pointlist lists is found as its boss node.
//  4. Lines are taken up to 132 characters, carriage returns dropped.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "kvix/fidonet/fido_address.h"

namespace kvix::fidonet {

inline constexpr int kNodeFound = 0;
inline constexpr int kNodeNotListed = 1;
inline constexpr int kZoneNotListed = 2;
inline constexpr int kNetNotListed = 3;
inline constexpr std::size_t kNodeLineLimit = 132;

struct NodeLine {
  std::string line;         // the node's or point's line
  std::string networkName;  // of the zone, from the index
};

// What a lookup tells the user on its way: errors, and a note while a
// nodelist file is searched (taken back when the search ends).
struct LookupReports {
  std::function<void(const std::string&)> error;
  std::function<void()> searching;
  std::function<void()> searched;
};

// systemDir holds "dat/nlidx.dat"; nodelistDir (relative to the current
// directory, like systemDir) holds the files the index names.
int LookupNode(const Address& address, const std::filesystem::path& systemDir,
               const std::filesystem::path& nodelistDir, NodeLine& result, const LookupReports& reports);

bool FindPoint(const Address& address, const std::filesystem::path& pointlist, std::string& line,
               const LookupReports& reports);

}  // namespace kvix::fidonet
