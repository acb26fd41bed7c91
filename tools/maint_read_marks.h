// tools/maint_read_marks.h: every user's read marks ("dat/ubitm.dat") moved
// to the indices of a compacted store.
//
// What holds for the result:
//  1. It has the size of the input; each whole record of `recordBytes`
//     holds, at bit j, exactly the input's bit keptOld[j] of that record.
//  2. Every other bit of a whole record is 0: no text is marked read that
//     was not, whatever the old bits beyond the store's texts held.
//  3. Bytes after the last whole record are copied as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tools {

// keptOld: the old index of each new index, ascending.
std::vector<std::byte> CompactReadMarks(std::span<const std::byte> bitmaps, std::size_t recordBytes,
                                        std::span<const std::uint16_t> keptOld);

}  // namespace tools
