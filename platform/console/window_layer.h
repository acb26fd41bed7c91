// platform/console/window_layer.h: text windows on the console screen: up to
// 128 slots, one active window that receives all output, frames with titles,
// shadows, and the screen saved underneath and given back on close.
//
// Coordinates in a WindowDefinition are 1-based screen cells, inclusive.
// Coordinates of the output operations are 1-based cells of the active
// window's text area (its inside when framed, unless kTextOnFrame).
//
// Invariants between any two calls:
//  1. A slot is free or holds one window; an active window is always open.
//  2. A window is drawn (saved underneath, cleared, framed, shadowed) at its
//     first activation and only then.
//  3. The window cursor stays within the text area, except that after a
//     character written in the last column it rests one past it: the next
//     printable character goes to the next line, while CR and BS still act on
//     the current one (so an 80-character line and CR LF give no blank line).
//  4. After every operation the screen's hardware cursor is at the active
//     window's cursor (clamped to the last column).
//  5. Each window keeps its own cursor and attribute, so redrawing the status
//     line leaves the session's colour and position in the main window alone.
//  6. With no active window (every window closed) output is dropped.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console/screen_buffer.h"

namespace platform {

inline constexpr std::uint8_t kWindowClearOnShow = 0x01;
inline constexpr std::uint8_t kWindowSaveUnder = 0x02;
inline constexpr std::uint8_t kWindowFrame = 0x04;
inline constexpr std::uint8_t kWindowTextOnFrame = 0x08;
inline constexpr std::uint8_t kWindowShadow = 0x10;

inline constexpr std::uint8_t kTitleLeft = 1;
inline constexpr std::uint8_t kTitleRight = 4;
inline constexpr std::uint8_t kTitleCentred = 2;

inline constexpr std::uint8_t kFrameDouble = 0;
inline constexpr std::uint8_t kFrameSingle = 1;

inline constexpr std::uint8_t kShadowAttr = 0x08;

struct WindowDefinition {
  std::uint8_t left = 1, top = 1, right = 80, bottom = 25;
  std::uint8_t textAttr = 0x07, frameAttr = 0x07, titleAttr = 0x07;
  std::uint8_t fill = ' ';
  std::uint8_t titlePosition = kTitleCentred;  // kTitleLeft, kTitleRight, else centred
  std::uint8_t frameStyle = kFrameDouble;      // kFrameDouble or kFrameSingle
  std::uint8_t flags = 0;
  std::string title;  // code page 437; empty for none
};

class WindowLayer {
 public:
  static constexpr int kSlots = 128;

  explicit WindowLayer(ScreenBuffer& screen) : screen_(screen) {}
  WindowLayer(const WindowLayer&) = delete;
  WindowLayer& operator=(const WindowLayer&) = delete;

  // Called after every operation that may have changed cells or the cursor,
  // so the terminal can show the change at once.
  void SetOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

  // False, creating nothing, for a slot out of range or in use, or a
  // definition that does not fit the screen (a framed window needs a text
  // area of at least one cell).
  [[nodiscard]] bool Create(int slot, const WindowDefinition& definition, bool activate);
  std::optional<int> FreeSlot() const;
  bool IsOpen(int slot) const;
  // False for a slot that holds no window.
  bool Activate(int slot);
  // Gives back the saved screen and frees the slot. Closing the active window
  // makes the window active that was active before it, when still open.
  void Close(int slot);
  std::optional<int> ActiveSlot() const;

  // Output in the active window.
  void PutChar(std::uint8_t ch);  // BS left, CR column 1, LF down, BEL nothing
  void PutString(std::string_view text);  // every byte, NULs included
  void Repeat(std::uint8_t ch, int count);
  void GotoXY(int column, int row);  // clamped into the text area
  int WhereX() const;                // 1-based
  int WhereY() const;
  int Width() const;   // of the text area; 0 with no active window
  int Height() const;
  void Clear();  // the text area in the fill character, cursor home
  void ClearEol();
  void ClearEos();
  void SetAttr(std::uint8_t attr);
  void SetForeground(std::uint8_t colour);  // low nibble alone
  void SetBackground(std::uint8_t colour);  // high nibble alone
  std::uint8_t Attr() const;
  // printf conventions; returns the characters written.
  int Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Writes at a text-area position in an attribute; the window's own cursor
  // and attribute are left as they were.
  int PrintAt(int column, int row, std::uint8_t attr, const char* format, ...)
      __attribute__((format(printf, 5, 6)));

 private:
  struct Window {
    WindowDefinition definition;
    bool drawn = false;
    std::vector<Cell> saved;  // the screen under the window and its shadow
    int savedLeft = 0, savedTop = 0, savedRight = -1, savedBottom = -1;  // 0-based
    int originColumn = 0, originRow = 0, width = 0, height = 0;        // text area
    int column = 0, row = 0;  // cursor in the text area, 0-based
    std::uint8_t attr = 0x07;
    std::optional<int> activeBefore;
  };

  bool Fits(const WindowDefinition& definition) const;
  void Draw(Window& window);
  void SaveUnder(Window& window);
  void DrawFrame(const Window& window);
  void DrawShadow(const Window& window);
  void LineFeed(Window& window);
  void WriteText(Window& window, std::string_view text);
  void FollowCursor();  // and tells the listener
  Window* Active();
  const Window* Active() const;

  ScreenBuffer& screen_;
  std::array<std::optional<Window>, kSlots> slots_;
  std::optional<int> active_;
  std::function<void()> onChange_;
};

}  // namespace platform
