// platform/line/descriptor.cpp: closing, the only system call of the owner.
// Reset closes what the owner holds, at most once, and leaves it empty.
#include "platform/line/descriptor.h"

#include <unistd.h>

namespace platform {

void Descriptor::Reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace platform
