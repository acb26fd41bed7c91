// kvix/board/console_adapter.cpp: the console echo of the terminal output:
// one redraw per written text, and a tone only when asked for with a
// positive pitch.
#include "kvix/board/console_adapter.h"

#include <algorithm>
#include <string_view>

#include "platform/time/delay.h"

namespace kvix::board {

void ConsoleAdapter::Put(std::span<const std::uint8_t> text) {
  platform::Console::DeferPresent batch(console_);  // one redraw for the whole text
  console_.windows().PutString(
      std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

void ConsoleAdapter::Sound(int hertz, std::chrono::milliseconds length) {
  if (hertz <= 0) return;
  console_.Sound(static_cast<unsigned>(hertz));
  platform::Delay(static_cast<std::uint16_t>(std::clamp<long long>(length.count(), 0, 0xFFFF)));
  console_.NoSound();
}

}  // namespace kvix::board
