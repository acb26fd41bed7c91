// kvix/board/board_data.h: the store as the board holds it for a whole run:
// the system record and GIT, the name table, the conference store and the
// text store, whose four files are open from init to the exit handler.
// Invariant: textFiles points at `texts` exactly while its files are open.
#pragma once

#include "common/conference_store.h"
#include "common/name_table.h"
#include "common/system_file.h"
#include "common/text_store.h"

namespace kvix::board {

struct BoardData {
  BoardData() = default;
  BoardData(const BoardData&) = delete;  // the stores refer to the members above them
  BoardData& operator=(const BoardData&) = delete;

  common::LoadedSystem system;
  common::NameTable names;
  common::ConferenceStore conferences{names};
  common::TextStore texts{system.record, &system.git, names, conferences};
  common::TextStore* textFiles = nullptr;
};

BoardData& Board();

// Opens the four text store files (a missing one is a fatal file error).
void OpenTextStore();
// Closes them; Logoff closes and opens them again so everything reaches the disk.
void CloseTextStore();

}  // namespace kvix::board
