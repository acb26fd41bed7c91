// platform/console/window_layer.cpp: window drawing and output into cells.
// Output goes only into the active window's text area; a window is drawn at
// its first activation, and what lay under it comes back when it closes.
#include "platform/console/window_layer.h"

#include <algorithm>
#include <cassert>
#include <cstdarg>
#include <cstdio>

namespace platform {
namespace {

// Keeps text windows in numbered slots and turns their output into cells and cursor moves on one
// shared screen buffer. Create checks a definition and stores the window with its text area worked
// out in 0-based cells; the first Activate draws it, and Close puts back the cells it saved, if it
// saved them. Output goes through the active window's own cursor and attribute, then places the
// hardware cursor and tells the listener. No stacking order is kept, so overlapping windows that
// save the screen must be closed in the reverse order of their drawing.
constexpr std::uint8_t kBs = 0x08, kLf = 0x0A, kCr = 0x0D, kBel = 0x07;

struct FrameGlyphs {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
constexpr FrameGlyphs kDoubleFrame{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};  // ╔╗╚╝═║
constexpr FrameGlyphs kSingleFrame{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};  // ┌┐└┘─│

// Runs vsnprintf twice, first only to measure. The measuring pass uses up its argument list, so it
// gets a copy. An empty result and a formatting error both come back as an empty string.
std::string Format(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length <= 0) return {};
  // The extra byte holds the NUL that vsnprintf writes at the end; the resize below drops it
  // again.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

}  // namespace

bool WindowLayer::Fits(const WindowDefinition& d) const {
  if (d.left < 1 || d.top < 1 || d.left > d.right || d.top > d.bottom) return false;
  if (d.right > screen_.columns() || d.bottom > screen_.rows()) return false;
  // A frame takes a cell on each side. Columns 1 to 3 leave column 2 for text, a difference of 2;
  // columns 1 to 2 leave nothing.
  const bool inside = (d.flags & kWindowFrame) && !(d.flags & kWindowTextOnFrame);
  return !inside || (d.right - d.left >= 2 && d.bottom - d.top >= 2);
}

bool WindowLayer::Create(int slot, const WindowDefinition& definition, bool activate) {
  // The range test comes first because the slot number indexes the array in the last test.
  if (slot < 0 || slot >= kSlots || slots_[static_cast<std::size_t>(slot)]) return false;
  if (!Fits(definition)) return false;
  Window window;
  window.definition = definition;
  const bool inside = (definition.flags & kWindowFrame) && !(definition.flags & kWindowTextOnFrame);
  const int inset = inside ? 1 : 0;
  // Minus 1 turns the 1-based edge into a 0-based cell, and a frame moves the text one cell
  // further in. A framed window over columns 10 to 70 gets origin column 10 and width 70 - 10 + 1
  // - 2 = 59.
  window.originColumn = definition.left - 1 + inset;
  window.originRow = definition.top - 1 + inset;
  window.width = definition.right - definition.left + 1 - 2 * inset;
  window.height = definition.bottom - definition.top + 1 - 2 * inset;
  window.attr = definition.textAttr;
  slots_[static_cast<std::size_t>(slot)] = std::move(window);
  // The window must already be in its slot, since Activate looks it up there.
  if (activate) Activate(slot);
  return true;
}

std::optional<int> WindowLayer::FreeSlot() const {
  for (int slot = 0; slot < kSlots; ++slot)
    if (!slots_[static_cast<std::size_t>(slot)]) return slot;
  return std::nullopt;
}

bool WindowLayer::IsOpen(int slot) const {
  return slot >= 0 && slot < kSlots && slots_[static_cast<std::size_t>(slot)].has_value();
}

bool WindowLayer::Activate(int slot) {
  if (!IsOpen(slot)) return false;
  Window& window = *slots_[static_cast<std::size_t>(slot)];
  // Activating the window that is already active keeps the earlier record; otherwise the window
  // would name itself as its own predecessor.
  if (active_ != slot) window.activeBefore = active_;
  active_ = slot;
  // The screen underneath is saved now and not at Create, so output made between the two is part
  // of what Close gives back.
  if (!window.drawn) Draw(window);
  FollowCursor();
  return true;
}

void WindowLayer::Close(int slot) {
  if (!IsOpen(slot)) return;
  Window& window = *slots_[static_cast<std::size_t>(slot)];
  // Empty when the window was never drawn or does not save the screen; its cells then stay as they
  // are. The loops must run row by row, in the order SaveUnder pushed the cells.
  if (!window.saved.empty()) {
    std::size_t i = 0;
    for (int row = window.savedTop; row <= window.savedBottom; ++row)
      for (int column = window.savedLeft; column <= window.savedRight; ++column)
        screen_.Put(column, row, window.saved[i++]);
  }
  // Copied out first, because the reset below destroys the window that the reference points to.
  const std::optional<int> before = window.activeBefore;
  slots_[static_cast<std::size_t>(slot)].reset();
  if (active_ == slot) {
    active_.reset();
    if (before && IsOpen(*before)) Activate(*before);
  }
  // Needed even when no window is active any more, so that the listener hears of the restored
  // cells.
  FollowCursor();
}

std::optional<int> WindowLayer::ActiveSlot() const { return active_; }

void WindowLayer::Draw(Window& window) {
  const WindowDefinition& d = window.definition;
  window.drawn = true;
  // Saving comes before any drawing, or the window would save its own cells. The frame follows the
  // fill, which also covers the edge cells.
  if (d.flags & kWindowSaveUnder) SaveUnder(window);
  if (d.flags & kWindowClearOnShow)
    screen_.Fill(d.left - 1, d.top - 1, d.right - 1, d.bottom - 1, Cell{d.fill, d.textAttr});
  if (d.flags & kWindowFrame) DrawFrame(window);
  if (d.flags & kWindowShadow) DrawShadow(window);
}

void WindowLayer::SaveUnder(Window& window) {
  const WindowDefinition& d = window.definition;
  // The shadow's column and row are saved too, cut off at the screen edge. A shadowed window over
  // columns 10 to 70 and rows 7 to 17 saves 62 by 12 cells.
  const int shadow = (d.flags & kWindowShadow) ? 1 : 0;
  window.savedLeft = d.left - 1;
  window.savedTop = d.top - 1;
  window.savedRight = std::min(d.right - 1 + shadow, screen_.columns() - 1);
  window.savedBottom = std::min(d.bottom - 1 + shadow, screen_.rows() - 1);
  window.saved.clear();
  for (int row = window.savedTop; row <= window.savedBottom; ++row)
    for (int column = window.savedLeft; column <= window.savedRight; ++column)
      window.saved.push_back(screen_.At(column, row));
}

void WindowLayer::DrawFrame(const Window& window) {
  const WindowDefinition& d = window.definition;
  const FrameGlyphs& g = d.frameStyle == kFrameSingle ? kSingleFrame : kDoubleFrame;
  const int left = d.left - 1, top = d.top - 1, right = d.right - 1, bottom = d.bottom - 1;
  const std::uint8_t a = d.frameAttr;
  screen_.Fill(left + 1, top, right - 1, top, Cell{g.horizontal, a});
  screen_.Fill(left + 1, bottom, right - 1, bottom, Cell{g.horizontal, a});
  screen_.Fill(left, top + 1, left, bottom - 1, Cell{g.vertical, a});
  screen_.Fill(right, top + 1, right, bottom - 1, Cell{g.vertical, a});
  screen_.Put(left, top, Cell{g.topLeft, a});
  screen_.Put(right, top, Cell{g.topRight, a});
  screen_.Put(left, bottom, Cell{g.bottomLeft, a});
  screen_.Put(right, bottom, Cell{g.bottomRight, a});
  // The cells between the corners; a longer title is cut to fit, so the corners stay whole.
  const int room = right - left - 1;
  if (d.title.empty() || room <= 0) return;
  const int length = std::min(static_cast<int>(d.title.size()), room);
  // Integer division puts the odd cell on the right: 7 characters in 10 cells start after one cell
  // of frame line and leave two behind them.
  int start = left + 1 + (room - length) / 2;
  if (d.titlePosition == kTitleLeft) start = left + 1;
  if (d.titlePosition == kTitleRight) start = right - length;
  for (int i = 0; i < length; ++i)
    screen_.Put(start + i, top,
                Cell{static_cast<std::uint8_t>(d.title[static_cast<std::size_t>(i)]), d.titleAttr});
}

// The shadow falls one cell right and one cell down, as if lit from the top left.
void WindowLayer::DrawShadow(const Window& window) {
  const WindowDefinition& d = window.definition;
  // A 1-based edge read as a 0-based index is the cell just past that edge. In the same way the
  // loops start at d.top and d.left, one cell below and right of the window's corner, and the
  // first loop also covers the bottom right corner.
  const int right = d.right, bottom = d.bottom;  // 0-based: the cells just outside
  for (int row = d.top; row <= bottom; ++row) screen_.SetAttr(right, row, kShadowAttr);
  for (int column = d.left; column < right; ++column) screen_.SetAttr(column, bottom, kShadowAttr);
}

// The dereference relies on active_ naming an open slot, which holds because Close resets active_
// when it frees that slot.
WindowLayer::Window* WindowLayer::Active() {
  return active_ ? &*slots_[static_cast<std::size_t>(*active_)] : nullptr;
}
const WindowLayer::Window* WindowLayer::Active() const {
  return active_ ? &*slots_[static_cast<std::size_t>(*active_)] : nullptr;
}

// Ends each operation that writes or moves the cursor. A column resting one past the edge is shown
// on the last one. With no active window the cursor stays put, but the listener is still called.
void WindowLayer::FollowCursor() {
  if (const Window* window = Active())
    screen_.SetCursor(window->originColumn + std::min(window->column, window->width - 1),
                      window->originRow + window->row);
  if (onChange_) onChange_();
}

void WindowLayer::LineFeed(Window& window) {
  if (window.row + 1 < window.height) {
    ++window.row;
    return;
  }
  // On the last row the cursor stays and the text moves up instead. Only the text area scrolls, so
  // a frame or a neighbouring window outside it is untouched.
  screen_.ScrollUp(window.originColumn, window.originRow, window.originColumn + window.width - 1,
                   window.originRow + window.height - 1, Cell{' ', window.attr});
}

// Changes cells and the window's cursor only. The callers run FollowCursor once after the whole
// text, so the listener is not called for each character.
void WindowLayer::WriteText(Window& window, std::string_view text) {
  for (const char c : text) {
    const auto ch = static_cast<std::uint8_t>(c);
    switch (ch) {
      case kBs:
        // Stops at the left edge and does not climb to the row above. After 80 characters in an
        // 80-column window the column is 80; BS makes it 79, so the next character replaces the
        // last one.
        if (window.column > 0) window.column = std::min(window.column, window.width) - 1;
        continue;
      case kCr:
        window.column = 0;
        continue;
      case kLf:
        LineFeed(window);
        continue;
      case kBel:
        continue;  // the console's bell is Bell(), never a glyph in the echo
      default:
        break;
    }
    // The wrap waits for the next printable character. Wrapping as soon as the last column is
    // filled would make a following CR LF move down a second row.
    if (window.column >= window.width) {
      window.column = 0;
      LineFeed(window);
    }
    screen_.Put(window.originColumn + window.column, window.originRow + window.row,
                Cell{ch, window.attr});
    ++window.column;
  }
}

void WindowLayer::PutChar(std::uint8_t ch) {
  const char c = static_cast<char>(ch);
  PutString(std::string_view(&c, 1));
}

void WindowLayer::PutString(std::string_view text) {
  Window* window = Active();
  if (!window) return;
  WriteText(*window, text);
  FollowCursor();
}

void WindowLayer::Repeat(std::uint8_t ch, int count) {
  if (count <= 0) return;
  // One string means one call to the listener. Control bytes act as they do in PutString, so
  // repeating BS moves the cursor left.
  PutString(std::string(static_cast<std::size_t>(count), static_cast<char>(ch)));
}

void WindowLayer::GotoXY(int column, int row) {
  Window* window = Active();
  if (!window) return;
  window->column = std::clamp(column, 1, window->width) - 1;
  window->row = std::clamp(row, 1, window->height) - 1;
  FollowCursor();
}

int WindowLayer::WhereX() const {
  const Window* window = Active();
  // After a full line the stored column equals the width; this reports 80 in an 80-column window,
  // not 81.
  return window ? std::min(window->column, window->width - 1) + 1 : 1;
}
int WindowLayer::WhereY() const {
  const Window* window = Active();
  return window ? window->row + 1 : 1;
}
int WindowLayer::Width() const { return Active() ? Active()->width : 0; }
int WindowLayer::Height() const { return Active() ? Active()->height : 0; }

void WindowLayer::Clear() {
  Window* window = Active();
  if (!window) return;
  // Uses the window's own fill character with the current attribute, while ClearEol and ClearEos
  // write blanks.
  screen_.Fill(window->originColumn, window->originRow, window->originColumn + window->width - 1,
               window->originRow + window->height - 1, Cell{window->definition.fill, window->attr});
  window->column = 0;
  window->row = 0;
  FollowCursor();
}

void WindowLayer::ClearEol() {
  Window* window = Active();
  if (!window) return;
  screen_.Fill(window->originColumn + window->column, window->originRow + window->row,
               window->originColumn + window->width - 1, window->originRow + window->row,
               Cell{' ', window->attr});
  FollowCursor();
}

void WindowLayer::ClearEos() {
  Window* window = Active();
  if (!window) return;
  ClearEol();
  screen_.Fill(window->originColumn, window->originRow + window->row + 1,
               window->originColumn + window->width - 1, window->originRow + window->height - 1,
               Cell{' ', window->attr});
  FollowCursor();
}

void WindowLayer::SetAttr(std::uint8_t attr) {
  if (Window* window = Active()) window->attr = attr;
}
void WindowLayer::SetForeground(std::uint8_t colour) {
  if (Window* window = Active())
    window->attr = static_cast<std::uint8_t>((window->attr & 0xF0) | (colour & 0x0F));
}
void WindowLayer::SetBackground(std::uint8_t colour) {
  // 0x1E with colour 0x04 becomes 0x4E. A colour of 8 or more also sets the attribute's top bit.
  if (Window* window = Active())
    window->attr = static_cast<std::uint8_t>((window->attr & 0x0F) | ((colour & 0x0F) << 4));
}
std::uint8_t WindowLayer::Attr() const { return Active() ? Active()->attr : 0x07; }

int WindowLayer::Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = Format(format, args);
  va_end(args);
  PutString(text);
  return static_cast<int>(text.size());
}

// Borrows the window's cursor and attribute for the write and puts them back afterwards. The text
// goes through WriteText, so one too long for its row wraps, and on the last row it scrolls the
// text area.
int WindowLayer::PrintAt(int column, int row, std::uint8_t attr, const char* format, ...) {
  Window* window = Active();
  if (!window) return 0;
  va_list args;
  va_start(args, format);
  const std::string text = Format(format, args);
  va_end(args);
  // Taken from the fields and not from WhereX, so a cursor resting one past the last column comes
  // back exactly and its pending wrap is kept.
  const int savedColumn = window->column, savedRow = window->row;
  const std::uint8_t savedAttr = window->attr;
  window->column = std::clamp(column, 1, window->width) - 1;
  window->row = std::clamp(row, 1, window->height) - 1;
  window->attr = attr;
  WriteText(*window, text);
  window->column = savedColumn;
  window->row = savedRow;
  window->attr = savedAttr;
  FollowCursor();
  return static_cast<int>(text.size());
}

}  // namespace platform
