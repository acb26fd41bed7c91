// kvix/session/board_data.h: the store as the board holds it for a whole run:
// the system record and GIT, the name table, and the four text store files,
// open from init to the exit handler.
#pragma once

#include <optional>

#include "common/file_access.h"
#include "common/name_table.h"
#include "common/system_file.h"

namespace kvix::session {

struct TextStoreFiles {
  common::File headers;        // "dat/msghdr.dat"
  common::File receiverSpill;  // "dat/spillrcv.dat"
  common::File commentSpill;   // "dat/spillrpl.dat"
  common::Stream bodies;       // "dat/msgtxt.dat", "a+b"
};

struct BoardData {
  common::LoadedSystem system;
  common::NameTable names;
  std::optional<TextStoreFiles> textFiles;
};

BoardData& Board();

// Opens the four text store files (a missing one is a fatal file error).
void OpenTextStore();
// Closes them; Logoff closes and opens them again so everything reaches the disk.
void CloseTextStore();

}  // namespace kvix::session
