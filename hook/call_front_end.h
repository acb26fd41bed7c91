// hook/call_front_end.h: one run of the call front end: read "HOOK.CFG",
// initialise the modem, wait for a call or a console key, let the modem pick
// up, write "DADOZ.BAT" and say with the exit code what happened.
//
// Exit codes (the board and the operator's script rely on them):
//   0      the operator left at the console (ESC, Ctrl-C, Alt-X)
//   1      configuration error, no line driver, modem silent, nothing to pick
//          up with, or a timeout / NO CARRIER in pick-up mode
//   2      local login (F1), or a CONNECT whose speed word is unknown
//   3-21   a call: the connect speed's index + 3 (300 bit/s 3 ... 38400 bit/s 21)
//
// States: start -> modem initialised -> waiting -> one of: call handed over,
// local login, user break, failure. While waiting the modem is initialised
// again whenever "Timeout" seconds pass without a RING; a RING postpones that
// to at least two minutes later. Every timer is a steady-clock deadline, so
// midnight or a clock change neither fires nor stalls one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "hook/hook_console.h"
#include "platform/line/fossil_port.h"

namespace hook {

// The third character of the only argument: "c" board, "e" locked console,
// "r" pick-up; anything else (or no argument) none.
enum class StartMode { kNone, kBoard, kLockedConsole, kPickUp };
StartMode StartModeOf(std::optional<std::string_view> argument);

// The waits of a run. The defaults are the front end's own; tests shorten them.
struct HookTimings {
  std::uint32_t attemptMs = 6000;         // replies to one initialisation
  std::uint32_t responseIdleMs = 3000;    // a response line gives up after this silence
  std::uint32_t dtrLowMs = 1000;          // before the third and fourth attempt
  std::uint32_t dtrSettleMs = 500;
  std::uint32_t ringAnswerMs = 500;       // from RING to the answer command
  std::uint32_t tildeMs = 500;            // "~" in a command
  std::uint32_t ringGraceMs = 120000;     // a RING keeps re-initialisation this far off
  std::uint32_t connectSettleMs = 100;    // after CONNECT, before the modem's rest is dropped
  std::uint32_t drainStallMs = 30000;     // output that makes no progress this long is given up
};

// Opens the 1-based port; nullopt when no driver serves it.
using PortOpener = std::function<std::optional<platform::FossilPort>(int port)>;

struct FrontEndSetup {
  std::filesystem::path dir = ".";  // "HOOK.CFG", "OUTTAB.DAT", the banner, "DADOZ.BAT"
  StartMode mode = StartMode::kNone;
  HookTimings timings;
  PortOpener openPort;  // empty: the resident line driver's port in `dir`
};

// The whole run; returns the exit code.
int RunHook(const FrontEndSetup& setup, HookConsole& console);

}  // namespace hook
