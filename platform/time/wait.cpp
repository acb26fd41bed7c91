// platform/time/wait.cpp: poll(2) behind WaitEntry.
// One poll serves every entry; each entry comes back telling what became
// ready, and a past deadline returns at once.
#include "platform/time/wait.h"

#include <poll.h>

#include <array>
#include <cassert>
#include <vector>

namespace platform {

int WaitFor(std::span<WaitEntry> entries, const Deadline& until) {
  // Small sets (the usual: line, keyboard, one more) stay on the stack.
  std::array<pollfd, 8> small{};
  std::vector<pollfd> large;
  std::span<pollfd> fds(small.data(), entries.size());
  if (entries.size() > small.size()) {
    large.resize(entries.size());
    fds = std::span<pollfd>(large);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    WaitEntry& e = entries[i];
    e.readable = e.writable = e.closed = false;
    fds[i].fd = e.fd;
    fds[i].events = static_cast<short>((e.read ? POLLIN : 0) | (e.write ? POLLOUT : 0));
    fds[i].revents = 0;
  }
  const int n = ::poll(fds.data(), static_cast<nfds_t>(fds.size()), until.MillisecondsLeft());
  if (n <= 0) return 0;
  int ready = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    WaitEntry& e = entries[i];
    const short r = fds[i].revents;
    e.readable = (r & POLLIN) != 0;
    e.writable = (r & POLLOUT) != 0;
    e.closed = (r & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (e.readable || e.writable || e.closed) ++ready;
  }
  return ready;
}

bool WaitReadable(int fd, const Deadline& until) {
  std::array<WaitEntry, 1> one{WaitEntry{.fd = fd, .read = true}};
  return WaitFor(one, until) > 0;
}

}  // namespace platform
