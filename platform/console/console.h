// platform/console/console.h: the sysop's local console: a screen of code
// page 437 cells with its windows, drawn on the terminal the program runs in,
// and that terminal's keyboard decoded to PC key codes.
//
// Without a terminal (none can be opened, or headless is asked for) the
// console is headless: the cells are kept exactly the same and can be read,
// keys never arrive, waits for keys still last their timeout.
//
// Typical use:
//   platform::Console console({});
//   StartBoardWindows(console.windows(), console.rows(), 0x07, 0x70);
//   console.windows().Printf("Hej %s\r\n", name);
//   if (auto key = console.ReadKey(1000)) ...
//   ShutDownBoardWindows(console.windows(), console.screen());
//
// Invariants:
//  1. Every window operation shows on the terminal before it returns (unless
//     a DeferPresent is alive), redrawing only the cells that changed.
//  2. The terminal gets its mode back when the Console ends, when
//     RestoreConsoleTerminal() runs (the fatal path), and on the signals that
//     would otherwise end the program; afterwards the console is headless.
//  3. A terminal that goes away (hang-up, write error) turns the console
//     headless; nothing else about the program changes.
//  4. Keys come out in the order they were typed; a lone ESC is reported
//     once nothing more has arrived for the escape timeout.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/console/ansi_renderer.h"
#include "platform/console/key_decoder.h"
#include "platform/console/screen_buffer.h"
#include "platform/console/terminal_mode.h"
#include "platform/console/window_layer.h"

namespace platform {

struct ConsoleOptions {
  bool headless = false;                   // never touch a terminal
  std::string terminalPath = "/dev/tty";  // the controlling terminal
  int rows = 0;                            // 0: the terminal's height (25 when headless)
  bool alternateScreen = true;             // give the sysop's screen back at exit
  int escapeTimeoutMs = 100;               // ESC alone, or the start of a sequence
};

class Console {
 public:
  explicit Console(const ConsoleOptions& options);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  bool headless() const { return fd_ < 0; }
  int rows() const { return screen_.rows(); }
  // The terminal shows colours, so the colour table (not the attribute table) applies.
  bool colourDisplay() const { return true; }

  ScreenBuffer& screen() { return screen_; }
  const ScreenBuffer& screen() const { return screen_; }
  WindowLayer& windows() { return windows_; }

  // Draws what changed now; needed only after writing to screen() directly.
  void Present();

  // Keeps window operations from drawing one by one; the last guard to end
  // draws everything at once.
  class DeferPresent {
   public:
    explicit DeferPresent(Console& console) : console_(console) { ++console_.deferDepth_; }
    ~DeferPresent() {
      if (--console_.deferDepth_ == 0) console_.Present();
    }
    DeferPresent(const DeferPresent&) = delete;
    DeferPresent& operator=(const DeferPresent&) = delete;

   private:
    Console& console_;
  };

  // The next key, waiting at most timeoutMs (0: only what is there, -1: no
  // limit). Also draws pending changes first.
  std::optional<std::uint16_t> ReadKey(int timeoutMs);
  // Whether a key is waiting, without blocking (reads what the terminal sent).
  bool KeyWaiting();
  // For callers that wait in their own poll on the keyboard and other
  // descriptors together: the descriptor to watch for reading (-1 when
  // headless; ask again after each wait, it can become -1), and the longest
  // that poll may sleep before KeyWaiting() must be called again to let a
  // lone ESC through (-1: no limit from the keyboard).
  int keyboardFd() const { return fd_; }
  int KeyboardTimeoutMs() const;

  // The terminal's bell, rung now.
  void Bell();
  // The speaker: the terminal rings once each time a sound starts, since a
  // terminal has no tones; below 19 Hz nothing sounds.
  void Sound(unsigned hertz);
  void NoSound();
  int bellsRung() const { return bellsRung_; }

  void SetCursorShape(CursorShape shape);

  // A child program (the sysop's shell, HOOK) is about to use the terminal /
  // has ended: give the terminal back in its own mode, then take it again
  // and redraw the whole screen.
  void Suspend();
  void Resume();

 private:
  bool Live() const { return fd_ >= 0 && !suspended_ && TerminalMode::Held(); }
  void ReadAvailable();
  void ExpireEscapeIfDue();
  void LoseTerminal();
  void WaitForInput(int timeoutMs);

  ConsoleOptions options_;
  int fd_ = -1;
  ScreenBuffer screen_;
  WindowLayer windows_;
  std::optional<TerminalMode> mode_;
  std::optional<AnsiRenderer> renderer_;
  KeyDecoder decoder_;
  long long escapeDeadlineMs_ = 0;  // steady clock, valid while the decoder is pending
  int deferDepth_ = 0;
  int bellsRung_ = 0;
  bool sounding_ = false;
  bool suspended_ = false;
};

}  // namespace platform
