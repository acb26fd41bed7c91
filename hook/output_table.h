// hook/output_table.h: how the banner's bytes go out on the line.
// Invariant: bytes 0-127 map to themselves; 128-255 take the first 128 bytes
// of "OUTTAB.DAT" (the board's "outtab.dat", found whatever the case of its
// name), and map to themselves where the file is missing or short.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>

namespace hook {

using OutputTable = std::array<std::uint8_t, 256>;

OutputTable BuildOutputTable(const std::filesystem::path& dir);

}  // namespace hook
