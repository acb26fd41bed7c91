// kvix/terminal/console_sink.h: what the output layer needs from the sysop's
// console (the main window of the local screen) to echo the session.
//
// Contract: Put interprets BS (one column left), CR (column 1) and LF (next
// row, scrolling at the bottom) and writes every other byte as a CP437 cell
// in the current attribute, advancing and wrapping at the right edge.
// Columns and rows are 1-based within the main window.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>

namespace kvix::terminal {

class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;

  virtual void Put(std::span<const std::uint8_t> text) = 0;
  virtual void SetAttribute(std::uint8_t attribute) = 0;
  virtual int Column() const = 0;
  virtual int Row() const = 0;
  virtual void MoveTo(int column, int row) = 0;
  virtual void ClearEol() = 0;
  virtual void ClearEos() = 0;
  virtual void ClearWindow() = 0;  // and cursor home
  // A colour display shows slots in their colour-table values, a monochrome
  // one in their attribute-table values.
  virtual bool IsColourDisplay() const = 0;
  virtual void Sound(int hertz, std::chrono::milliseconds length) = 0;
};

}  // namespace kvix::terminal
