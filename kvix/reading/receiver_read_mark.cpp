// kvix/reading/receiver_read_mark.cpp: writing a receiver's read bit back to
// the header or the spill block.
#include "kvix/reading/receiver_read_mark.h"

#include "kvix/board/board_store.h"

namespace kvix::reading {

void MarkReceiverRead(std::uint16_t index, common::TextHeader& header,
                      std::vector<std::uint16_t>& receivers, std::size_t position) {
  if (position >= receivers.size()) return;
  if (receivers[position] & common::kReceiverRead) return;
  receivers[position] |= common::kReceiverRead;
  // The same count rewrites the spill block where it is, and entries 1-5 go
  // into the header written with it.
  board::BoardTexts().WriteReceivers(index, header, receivers);
}

}  // namespace kvix::reading
