// platform/console/console.cpp: the terminal, the keyboard wait and the
// drawing behind the console.
#include "platform/console/console.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>

namespace platform {
namespace {

constexpr int kHeadlessRows = 25;
constexpr int kMaxRows = 255;  // window rows are bytes
constexpr unsigned kLowestSound = 19;

// Reads the steady clock, so a change of the system's wall clock can't stretch or cut short a
// deadline built from this value.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A deadline already past gives 0, never a negative number, because poll() takes a negative
// timeout as "wait for ever". With a deadline of 1000 and a clock at 1030, left is -30 and the
// result 0.
int MsUntil(long long deadlineMs) {
  const long long left = deadlineMs - NowMs();
  return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

int OpenTerminal(const ConsoleOptions& options) {
  if (options.headless) return -1;
  const int fd = ::open(options.terminalPath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::isatty(fd)) return fd;
  ::close(fd);
  return -1;
}

struct TerminalSize {
  int columns = ScreenBuffer::kColumns;
  int rows = kHeadlessRows;
};

// Each dimension falls back on its own: a terminal that reports 0 rows but 132 columns gives 25
// rows and 132 columns.
TerminalSize SizeOf(int fd) {
  winsize size{};
  TerminalSize result;
  if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &size) != 0) return result;
  if (size.ws_col > 0) result.columns = size.ws_col;
  if (size.ws_row > 0) result.rows = size.ws_row;
  return result;
}

// A row count set in the options wins over the terminal and is only capped at 255. A measured
// height is also raised to at least 2, the fewest StartBoardWindows accepts: 1 becomes 2, 300
// becomes 255.
int ScreenRows(int fd, const ConsoleOptions& options) {
  if (options.rows > 0) return std::min(options.rows, kMaxRows);
  if (fd < 0) return kHeadlessRows;
  return std::clamp(SizeOf(fd).rows, 2, kMaxRows);
}

// False when the terminal is gone.
bool WriteAll(int fd, std::string_view text) {
  // write() may take only part of the text, so the rest is sent again until nothing is left.
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

Console::Console(const ConsoleOptions& options)
    : options_(options),
      fd_(OpenTerminal(options)),
      screen_(ScreenRows(fd_, options)),
      windows_(screen_) {
  // The callback is in place before the terminal is taken. Until renderer_ exists, Present()
  // returns at once, so early changes stay in the cells and the Present() at the end of the
  // constructor draws them.
  windows_.SetOnChange([this] {
    if (deferDepth_ == 0) Present();
  });
  if (fd_ < 0) return;
  mode_.emplace(fd_, options_.alternateScreen);
  if (!mode_->entered()) {
    LoseTerminal();
    return;
  }
  const TerminalSize size = SizeOf(fd_);
  // The renderer gets the screen's rows and the terminal's own size separately, since they differ
  // when options.rows is set or the height was clamped.
  renderer_.emplace(screen_.rows(), size.columns, size.rows);
  Present();
}

// The order matters: the last changes are drawn while the terminal is still held, and mode_ gives
// the terminal back through fd_, so the descriptor is closed last.
Console::~Console() {
  Present();
  mode_.reset();
  if (fd_ >= 0) ::close(fd_);
}

// Can be called repeatedly, and fd_ = -1 is what makes the console headless. It destroys
// renderer_, so a caller must not use the renderer afterwards.
void Console::LoseTerminal() {
  mode_.reset();
  renderer_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void Console::Present() {
  if (!Live() || !renderer_) return;
  if (TerminalMode::TakeResized()) {
    const TerminalSize size = SizeOf(fd_);
    renderer_->SetTerminalSize(size.columns, size.rows);
  }
  std::string out;
  renderer_->Render(screen_, out);
  if (!out.empty() && !WriteAll(fd_, out)) LoseTerminal();
}

void Console::ReadAvailable() {
  if (!Live()) return;
  char buffer[256];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return;
    if (got < 0) {
      LoseTerminal();  // the terminal hung up under us
      return;
    }
    if (got == 0) return;  // raw mode reads return at once with what there is
    decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    // Each chunk that leaves a sequence unfinished restarts the timeout, so it counts from the
    // latest bytes, not from the ESC.
    if (decoder_.Pending()) escapeDeadlineMs_ = NowMs() + options_.escapeTimeoutMs;
  }
}

void Console::ExpireEscapeIfDue() {
  if (decoder_.Pending() && NowMs() >= escapeDeadlineMs_) decoder_.Expire();
}

// Reading comes before expiring, so the rest of a sequence that has already arrived still
// completes it, even when this call comes after the deadline.
bool Console::KeyWaiting() {
  Present();
  WaitForInput(0);  // notices a hang-up, which a caller's own poll reports again and again
  ReadAvailable();
  ExpireEscapeIfDue();
  return decoder_.HasKey();
}

int Console::KeyboardTimeoutMs() const {
  return decoder_.Pending() ? MsUntil(escapeDeadlineMs_) : -1;
}

void Console::WaitForInput(int timeoutMs) {
  if (!Live()) {
    ::poll(nullptr, 0, timeoutMs);  // keys never arrive, but the wait still lasts
    return;
  }
  pollfd watch{fd_, POLLIN, 0};
  if (::poll(&watch, 1, timeoutMs) <= 0) return;
  if (!(watch.revents & (POLLHUP | POLLERR | POLLNVAL))) return;
  // A hung-up terminal would make every later poll return at once: keep what
  // was typed before, then go on without it.
  ReadAvailable();
  // ReadAvailable() may already have dropped the terminal on a read error; the second call then
  // changes nothing.
  LoseTerminal();
}

std::optional<std::uint16_t> Console::ReadKey(int timeoutMs) {
  const long long deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
  for (;;) {
    // Input is checked before the time left, so ReadKey(0) still returns a key that is already
    // there.
    if (KeyWaiting()) return decoder_.Next();
    const int left = deadline < 0 ? -1 : MsUntil(deadline);
    if (left == 0) return std::nullopt;
    const int escape = KeyboardTimeoutMs();
    int wait = left;
    // Sleeps until the nearer of the two deadlines. With 1000 ms left for the caller and 40 for
    // the escape it waits 40, then the next KeyWaiting() releases the ESC.
    if (escape >= 0) wait = left < 0 ? escape : std::min(left, escape);
    WaitForInput(wait);
  }
}

void Console::Bell() {
  // Counted when headless too, where nothing is written.
  ++bellsRung_;
  if (Live() && !WriteAll(fd_, "\a")) LoseTerminal();
}

void Console::Sound(unsigned hertz) {
  if (hertz < kLowestSound) return;
  if (!sounding_) Bell();
  sounding_ = true;
}

void Console::NoSound() { sounding_ = false; }

void Console::SetCursorShape(CursorShape shape) {
  screen_.SetCursorShape(shape);
  if (deferDepth_ == 0) Present();
}

// Draws before suspended_ is set, because Live() is false from then on and Present() would do
// nothing.
void Console::Suspend() {
  if (suspended_) return;
  Present();
  if (mode_) mode_->Suspend();
  suspended_ = true;
}

void Console::Resume() {
  if (!suspended_) return;
  // Cleared first, since the Present() at the end needs Live() to be true.
  suspended_ = false;
  if (!mode_) return;
  if (!mode_->Resume()) {
    LoseTerminal();
    return;
  }
  if (renderer_) {
    // The window may have been resized while the child program had the terminal.
    const TerminalSize size = SizeOf(fd_);
    renderer_->SetTerminalSize(size.columns, size.rows);
  }
  Present();
}

}  // namespace platform
