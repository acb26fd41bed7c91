// tools/nodelist_compiler.h: `kvixsetup nodelist DIR FILE...`: compiles
// nodelists (FidoNet FTS-5000 format) and pointlists (sections headed
// "Boss,zone:net/node") into the index "dat/nlidx.dat" and the list files
// in the store's nodelist directory, the form in which the board looks
// destinations up.
//
// A file whose first line that is no comment begins with "Boss," is a
// pointlist; every other file is a nodelist. Each zone gets one list file
// "Z<zone, 5 digits>.NDL" whose nets are each introduced by their Zone,
// Region or Host line and closed by a line ";"; pointlists are copied as
// "P<nnn>.PNT". A zone's network name is that of the first own address in
// the zone, else empty.
// Invariants:
//  1. Bad input (a number out of range, a node before any net, a file that
//     cannot be read) is refused with file and line, and nothing is written.
//  2. The list files are written under temporary names and renamed into
//     place, the index last, so a running board sees the old set or the new;
//     each keeps the access of the file it replaces (settings_file_writer.h).
//  3. Comments, empty lines and the end-of-file character are dropped.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "common/system_record.h"

namespace tools {

struct NodelistSummary {
  std::size_t zones = 0, nets = 0, nodes = 0, pointlists = 0;
};

// nodelistDir: where the list files go (and where the index says they are).
// The error text, or nullopt with `summary` filled.
std::optional<std::string> CompileNodelist(const std::filesystem::path& systemDir,
                                           const std::filesystem::path& nodelistDir,
                                           const common::SystemRecord& system,
                                           std::span<const std::filesystem::path> files, NodelistSummary& summary);

}  // namespace tools
