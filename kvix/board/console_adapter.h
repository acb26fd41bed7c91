// kvix/board/console_adapter.h: the sysop's console as the board's terminal
// output echoes to it: the active window of the cell screen (the main window
// during a session), in code page 437.
// Invariant: holds no state of its own; cursor, attribute and cells are the
// window layer's, so the echo and the console's other users never disagree.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

#include "kvix/terminal/console_sink.h"
#include "platform/console/console.h"

namespace kvix::board {

class ConsoleAdapter : public kvix::terminal::ConsoleSink {
 public:
  explicit ConsoleAdapter(platform::Console& console) : console_(console) {}

  void Put(std::span<const std::uint8_t> text) override;
  void SetAttribute(std::uint8_t attribute) override { console_.windows().SetAttr(attribute); }
  int Column() const override { return console_.windows().WhereX(); }
  int Row() const override { return console_.windows().WhereY(); }
  void MoveTo(int column, int row) override { console_.windows().GotoXY(column, row); }
  void ClearEol() override { console_.windows().ClearEol(); }
  void ClearEos() override { console_.windows().ClearEos(); }
  void ClearWindow() override { console_.windows().Clear(); }
  bool IsColourDisplay() const override { return console_.colourDisplay(); }
  void Sound(int hertz, std::chrono::milliseconds length) override;

 private:
  platform::Console& console_;
};

}  // namespace kvix::board
