// hook/output_table.cpp: the banner's output table from "OUTTAB.DAT"; every
// byte the file does not give maps to itself.
#include "hook/output_table.h"

#include "common/charset_tables.h"
#include "platform/file/file_system.h"

namespace hook {

OutputTable BuildOutputTable(const std::filesystem::path& dir) {
  OutputTable table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i);
  const auto path = platform::FindFileIgnoringCase(dir / "OUTTAB.DAT");
  if (!path) return table;
  const auto block = common::ReadOutTabBlock(*path, common::OutTabBlock::kSevenBit);
  if (!block) return table;
  for (std::size_t i = 0; i < block->size(); ++i) table[128 + i] = (*block)[i];
  return table;
}

}  // namespace hook
