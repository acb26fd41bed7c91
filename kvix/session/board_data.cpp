// kvix/session/board_data.cpp
#include "kvix/session/board_data.h"

#include <utility>

#include "kvix/session/display_name.h"

namespace kvix::session {

BoardData& Board() {
  static BoardData board;
  return board;
}

void OpenTextStore() {
  TextStoreFiles files{
      common::Open("dat/msghdr.dat", common::OpenMode::kReadWrite),
      common::Open("dat/spillrcv.dat", common::OpenMode::kReadWrite),
      common::Open("dat/spillrpl.dat", common::OpenMode::kReadWrite),
      common::Fopen("dat/msgtxt.dat", "a+b"),
  };
  Board().textFiles = std::move(files);
}

void CloseTextStore() {
  std::optional<TextStoreFiles>& files = Board().textFiles;
  if (!files) return;
  common::Close(std::move(files->headers));
  common::Close(std::move(files->receiverSpill));
  common::Close(std::move(files->commentSpill));
  common::Fclose(std::move(files->bodies));
  files.reset();
}

}  // namespace kvix::session
