// kvix/reading/text_readers.h: "lista läsare", the users besides the viewer
// who have read a text, by their read bits in "dat/ubitm.dat". The file is
// read as it is on disk, so users in a session of their own count from the
// end of that session. Anonymous texts keep their readers to themselves.
#pragma once

#include <cstdint>

namespace kvix::reading {

void ListReaders(std::uint16_t text);

void ListReadersCommand(std::uint16_t arg);

}  // namespace kvix::reading
