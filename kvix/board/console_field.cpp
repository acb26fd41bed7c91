// kvix/board/console_field.cpp: the sysop's text field, redrawn whole after
// every key (it is at most one line of a small window).
#include "kvix/board/console_field.h"

#include "platform/console/bios_keys.h"

namespace kvix::board {
namespace {

// Edits one line of text by redrawing the whole field after each key until Enter, Esc or the loss
// of input ends the loop. A redraw prints the text, pads it to the field's width and leaves the
// cursor just after the last character.
void Draw(platform::Console& console, const ConsoleFieldLook& look, const std::string& text, std::uint8_t attr,
          bool filled) {
  platform::WindowLayer& w = console.windows();
  platform::Console::DeferPresent batch(console);
  w.PrintAt(look.column, look.row, attr, "%s", text.c_str());
  // Padding also erases what Backspace removed, and in the final drawing spaces replace the fill
  // characters.
  const int rest = look.width - static_cast<int>(text.size());
  if (rest > 0) {
    const std::string pad(static_cast<std::size_t>(rest), static_cast<char>(filled ? look.fill : ' '));
    w.PrintAt(look.column + static_cast<int>(text.size()), look.row, attr, "%s", pad.c_str());
  }
  w.GotoXY(look.column + static_cast<int>(text.size()), look.row);
}

}  // namespace

std::optional<std::string> ReadConsoleField(platform::Console& console, const ConsoleFieldLook& look,
                                            std::string start) {
  std::string text = std::move(start);
  // A longer start text is cut here, since the loop only guards against growth.
  if (text.size() > static_cast<std::size_t>(look.width)) text.resize(static_cast<std::size_t>(look.width));
  Draw(console, look, text, look.editAttr, true);
  while (true) {
    if (console.headless()) return std::nullopt;
    const std::optional<std::uint16_t> key = console.ReadKey(-1);
    if (!key) return std::nullopt;
    if (*key == platform::keys::kEnter) break;
    if (*key == platform::keys::kEsc) {
      // The typed text stays visible in the final attribute, although the caller gets nothing
      // back.
      Draw(console, look, text, look.doneAttr, false);
      return std::nullopt;
    }
    if (*key == platform::keys::kBackspace) {
      if (!text.empty()) text.pop_back();
    } else if (*key >= 32 && *key < 256 && text.size() < static_cast<std::size_t>(look.width)) {
      // Codes of 256 and above never get here, so the cast to one byte loses nothing; in a full
      // field the key is dropped.
      text.push_back(static_cast<char>(*key));
    }
    Draw(console, look, text, look.editAttr, true);
  }
  Draw(console, look, text, look.doneAttr, false);
  return text;
}

}  // namespace kvix::board
