// kvix/fidonet/nodelist_line.cpp: fields by comma; keyword and flags
// compared without regard to case.
#include "kvix/fidonet/nodelist_line.h"

#include <algorithm>


namespace kvix::fidonet {
namespace {

// Picks fields out of a nodelist line by walking its commas, and derives the private and crash
// mail flags from them with a comparison that folds only the letters A to Z.
bool SameFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

}  // namespace

std::string_view NodelistField(std::string_view line, int n) {
  std::size_t start = 0;
  for (int field = 0;; ++field) {
    const std::size_t comma = line.find(',', start);
    // Running out of commas ends the walk too, which is how a field number that is too high yields
    // the last field.
    if (field == n || comma == std::string_view::npos) return line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    start = comma + 1;
  }
}

std::uint8_t NodeFlags(std::string& line) {
  std::replace(line.begin(), line.end(), '_', ' ');
  std::uint8_t flags = 0;
  if (SameFolded(NodelistField(line, 0), "PVT")) flags = kNodePrivate;
  std::size_t start = 0;
  for (int field = 0; start <= line.size(); ++field) {
    const std::size_t comma = line.find(',', start);
    const std::string_view f = std::string_view(line).substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Fields 0 to 2 are keyword, number and system name; skipping them keeps a system called "CM"
    // from being read as a flag.
    if (field >= 3) {
      if (SameFolded(f, "-Unpublished-")) flags |= kNodePrivate;
      if (SameFolded(f, "CM")) flags |= kNodeCrashMail;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return flags;
}

}  // namespace kvix::fidonet
