// hook/call_front_end.cpp: the front end's run from reading "HOOK.CFG" to the
// exit code. Every wait blocks on the port or the console until input comes
// or a steady-clock deadline passes; the modem is reached only through the
// line driver's port.
#include "hook/call_front_end.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>

#include "hook/connect_speed.h"
#include "hook/dadoz_file.h"
#include "hook/hook_config.h"
#include "hook/modem_text.h"
#include "hook/output_table.h"
#include "platform/console/bios_keys.h"
#include "platform/console/cp437_literal.h"
#include "platform/file/file_system.h"
#include "platform/line/line.h"
#include "platform/time/delay.h"
#include "platform/time/wait.h"

namespace hook {
namespace {

using namespace platform::cp437_literals;

using platform::Deadline;
using platform::FossilPort;

constexpr std::size_t kResponseLimit = 40;
// Attempts 1 and 2 only send the init string; 3 and 4 drop DTR first.
constexpr int kInitAttempts = 4;
// The DOS end-of-text mark: a banner is sent only up to the first one.
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr std::uint8_t kFlowCtsRts = 0x02;

// A run ends with this code; nullopt means go on.
using Outcome = std::optional<int>;

// The seconds are widened before the multiplication, because from 4294968 seconds on the product
// no longer fits in 32 bits.
Deadline AfterSeconds(std::uint32_t seconds) { return Deadline::After(std::uint64_t{seconds} * 1000u); }

// A banner name may be written DOS-style: a drive prefix means nothing here
// and "\" separates like "/".
std::filesystem::path BannerPath(const std::filesystem::path& dir, std::string name) {
  // "C:\ANSI\HI.TXT" becomes "/ANSI/HI.TXT" and is searched from the root; "C:HI.TXT" becomes
  // "HI.TXT" and is searched in `dir`.
  if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
  std::replace(name.begin(), name.end(), '\\', '/');
  const std::filesystem::path path(name);
  // Each directory of the name, like the file itself, is the sysop's and
  // may differ in case from what the setting says.
  std::filesystem::path found = path.is_absolute() ? path.root_path() : dir;
  // Each part is looked up inside the directory found so far. A part without a match keeps its
  // written spelling, so a missing banner shows up when SendBanner opens the path.
  for (const auto& part : path.relative_path()) {
    const auto next = found / part;
    found = platform::FindFileIgnoringCase(next).value_or(next);
  }
  return found;
}

// One run of the front end. A function returning an Outcome with a value ends the run: the value
// passes up unchanged through Start or Step and becomes the exit code. The setup and the console
// are held by reference and must outlive the object.
class FrontEnd {
 public:
  FrontEnd(const FrontEndSetup& setup, HookConsole& console) : setup_(setup), console_(console) {}

  int Run() {
    ShowBanner();
    if (const Outcome end = Start()) return *end;
    for (;;)
      if (const Outcome end = Step()) return *end;
  }

 private:
  bool PickUp() const { return setup_.mode == StartMode::kPickUp; }
  bool LockedConsole() const { return setup_.mode == StartMode::kLockedConsole; }
  const HookTimings& Timings() const { return setup_.timings; }

  void ShowBanner() {
    console_.Clear();
    console_.Print("HOOK version 1.20 (Jun 08 1996)\r\n");
    console_.Print("F1  - Local login\r\n");
    if (!LockedConsole()) console_.Print("ESC - Exit\r\n");
    console_.Print("\n");
  }

  // The order matters: the port needs the settings, and the modem commands need the port. Pick-up
  // mode skips the initialisation and sends the answer command at once, so without an AnswerStr it
  // has nothing to do; the CONNECT that follows is read by Step.
  Outcome Start() {
    auto read = ReadHookConfig(setup_.dir);
    if (auto* problem = std::get_if<HookConfigProblem>(&read)) {
      console_.Print(DescribeProblem(*problem));
      return kExitFailure;
    }
    settings_ = std::get<HookSettings>(std::move(read));
    table_ = BuildOutputTable(setup_.dir);
    if (const Outcome end = OpenPort()) return end;
    if (PickUp()) {
      if (settings_.AnswerStr.empty()) {
        console_.Print("% No Boink\r\n");
        return kExitFailure;
      }
      console_.Print("■ Boink\r\n"_cp437);
      SendCommand(settings_.AnswerStr);
    } else if (const Outcome end = InitialiseModem()) {
      // Not always a failure: a CONNECT that arrives during the initialisation gives the
      // hand-over's exit code here.
      return end;
    }
    // Needed for the paths on which InitialiseModem sets no timer: pick-up mode, no port, or no
    // init string.
    reinit_ = AfterSeconds(settings_.Timeout);
    RestartSaverClock();
    return std::nullopt;
  }

  // Without a "Port" there is no modem to talk to: the console alone works.
  Outcome OpenPort() {
    if (settings_.Port == 0) return std::nullopt;
    port_ = setup_.openPort ? setup_.openPort(settings_.Port) : DriverPort(settings_.Port);
    if (!port_) {
      console_.Print("% FOSSIL not installed\r\n");
      return kExitFailure;
    }
    // 57600 has no code of its own and runs with that of 38400.
    const std::uint32_t speed = settings_.Baudrate == 57600 ? 38400 : settings_.Baudrate;
    // A speed without a driver code leaves the port at the speed it has.
    if (const auto code = platform::SpeedCodeOf(speed)) port_->SetSpeed(*code);
    if (settings_.Handshake) port_->SetFlowControl(kFlowCtsRts);
    return std::nullopt;
  }

  std::optional<FossilPort> DriverPort(int port) const {
    std::string why;
    return FossilPort::Initialise(setup_.dir, port, &why);
  }

  // --- the modem -----------------------------------------------------------

  void SendCommand(std::string_view command) {
    // Lets callers send commands without asking whether there is a port.
    if (!port_) return;
    for (const ModemStep& step : EncodeModemCommand(command)) {
      if (step.pause) {
        platform::SleepMilliseconds(Timings().tildeMs);
        continue;
      }
      // The wait for room is limited per byte, so a line that takes nothing delays the command but
      // cannot hang the program.
      port_->TransmitWait(step.byte, Deadline::After(Timings().drainStallMs));
      if (settings_.ModemDelayMs != 0) platform::SleepMilliseconds(settings_.ModemDelayMs);
    }
  }

  // One response line: controls other than CR are dropped, CR or 40
  // characters end it; silence ends it too (nullopt when nothing came).
  std::optional<std::string> ReadResponseLine() {
    // The idle limit starts again with each character. "\r\nOK\r" gives an empty line first and
    // then "OK", as the line feed is dropped. An empty line is a value, unlike the nullopt of
    // silence. What follows the 40th character is read as the next line.
    std::string line;
    for (;;) {
      const auto c = port_->ReceiveWait(Deadline::After(Timings().responseIdleMs));
      if (!c) return line.empty() ? std::nullopt : std::optional(line);
      if (*c == '\r') return line;
      if (*c < 0x20) continue;
      line.push_back(static_cast<char>(*c));
      if (line.size() == kResponseLimit) return line;
    }
  }

  void DropDtr() {
    port_->SetDtr(false);
    platform::SleepMilliseconds(Timings().dtrLowMs);
    port_->SetDtr(true);
    platform::SleepMilliseconds(Timings().dtrSettleMs);
  }

  // With no init string or no port there is nothing to do, which counts as success. Otherwise up
  // to four attempts are made, each with its own reply window; OK or RING ends them, and so does a
  // CONNECT, which hands over.
  Outcome InitialiseModem() {
    if (settings_.ModemInit.empty() || !port_) return std::nullopt;
    // Old input goes first, so that a leftover response is not taken for the answer to this init
    // string.
    port_->PurgeOutput();
    port_->PurgeInput();
    for (int attempt = 1; attempt <= kInitAttempts; ++attempt) {
      console_.Print("■ Initializing modem\r\n"_cp437);
      if (attempt >= 3) DropDtr();
      // The flag is still true from an earlier success when the modem is initialised again;
      // AwaitReplies would then return without reading a reply.
      modemOk_ = false;
      SendCommand(settings_.ModemInit);
      if (const Outcome end = AwaitReplies(Deadline::After(Timings().attemptMs))) return end;
      if (modemOk_) {
        console_.Print("■ Waiting for a call\r\n"_cp437);
        reinit_ = AfterSeconds(settings_.Timeout);
        return std::nullopt;
      }
    }
    console_.Print("% Could not initialize modem\r\n");
    return kExitFailure;
  }

  // Handles response lines until the modem is ok or the window closes.
  Outcome AwaitReplies(const Deadline& window) {
    // The window is checked only between lines, so a line that has begun is read to its end even
    // when the window closes meanwhile.
    while (!modemOk_ && !window.Expired()) {
      if (!port_->HasInput()) {
        // Nothing within the window, or a line that can no longer deliver
        // anything and returns at once: sleep out the window, never spin.
        if (!port_->WaitInput(window) && !port_->HasInput())
          platform::SleepMilliseconds(static_cast<std::uint32_t>(std::max(0, window.MillisecondsLeft())));
        continue;
      }
      const auto line = ReadResponseLine();
      if (!line) continue;
      if (const Outcome end = HandleResponse(*line)) return end;
    }
    return std::nullopt;
  }

  // The first matching setting decides, in the order below. A line that matches none is ignored.
  Outcome HandleResponse(const std::string& line) {
    if (MatchResponse(settings_.OK, line)) {
      modemOk_ = true;
      return std::nullopt;
    }
    if (const auto rest = MatchResponse(settings_.CONNECT, line)) {
      console_.Print("  " + line + "\r\n");
      return HandOver(std::string_view(line).substr(*rest));
    }
    if (MatchResponse(settings_.RING, line)) {
      // A ring shows that the modem is working, so it ends the initialisation just as OK does.
      modemOk_ = true;
      // In pick-up mode Start has already sent the answer command, so it is not sent again.
      if (!PickUp() && !settings_.AnswerStr.empty()) {
        platform::SleepMilliseconds(Timings().ringAnswerMs);
        SendCommand(settings_.AnswerStr);
      }
      // Keeps the timer from cutting into a call being answered. With a grace of 60000 ms, 5
      // seconds left become 60, while 200 seconds left stay as they are.
      if (reinit_.MillisecondsLeft() < static_cast<int>(Timings().ringGraceMs))
        reinit_ = Deadline::After(Timings().ringGraceMs);
      return std::nullopt;
    }
    if (MatchResponse(settings_.NoCarrier, line)) {
      // This mode exists for one call, so its loss ends the run; the other modes go on waiting for
      // the next one.
      if (PickUp()) return kExitFailure;
      return std::nullopt;
    }
    // Only reported: modemOk_ stays false, so a running initialisation goes on to its next attempt
    // when the window closes.
    if (MatchResponse(settings_.ERROR, line)) console_.Print("Error initializing modem\r\n");
    return std::nullopt;
  }

  // --- handing over ----------------------------------------------------------

  int HandOver(std::string_view rest) {
    // Speed 0 leaves the port's speed alone, and so does Locked, which keeps the speed set by
    // OpenPort.
    const ConnectSpeed connect = ParseConnectSpeed(rest);
    if (!settings_.Locked && connect.speed != 0)
      if (const auto code = platform::SpeedCodeOf(connect.speed)) port_->SetSpeed(*code);
    // A failed write is reported but does not stop the call; the exit code still tells the caller
    // about the connection.
    if (!WriteDadoz(setup_.dir, connect.speed, settings_.Port))
      console_.Print(std::string("% Could not write ") + kDadozName + "\r\n");
    console_.Print("! Incoming call at " + std::to_string(connect.speed) + "bps\r\n");
    platform::SleepMilliseconds(Timings().connectSettleMs);
    // Purged after the settling time, so that characters which arrived during it are dropped too,
    // and before the banner, so that input during the banner is kept.
    port_->PurgeInput();
    if (!settings_.Banner.empty()) SendBanner();
    return ExitCodeFor(connect);
  }

  void SendBanner() {
    const auto path = BannerPath(setup_.dir, settings_.Banner);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      console_.Print("% Error opening " + settings_.Banner + "\r\n");
      return;
    }
    console_.Print("■ Sending "_cp437 + settings_.Banner + "\r\n");
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Without a mark `find` gives npos and the minimum is the full size; 100 bytes with a mark at
    // 60 are cut to 60.
    bytes.resize(std::min(bytes.size(), bytes.find(static_cast<char>(kCtrlZ))));
    // The cast keeps the index within 0-255: where char is signed, 0xE4 would otherwise index the
    // table at -28.
    for (char& c : bytes) c = static_cast<char>(table_[static_cast<std::uint8_t>(c)]);
    WriteAll(bytes);
    if (setup_.mode == StartMode::kBoard) Drain();
  }

  // Block writes until everything is taken, the carrier goes or the line
  // stops taking anything for the stall limit.
  void WriteAll(std::string_view bytes) {
    // The limit is on standing still, not on the whole transfer: each block taken starts it again,
    // so a long banner on a slow line still goes out.
    Deadline stall = Deadline::After(Timings().drainStallMs);
    while (!bytes.empty() && port_->Carrier() && !stall.Expired()) {
      const std::size_t taken = port_->WriteBlock(std::as_bytes(std::span(bytes)));
      bytes.remove_prefix(taken);
      if (taken > 0) stall = Deadline::After(Timings().drainStallMs);
      else port_->WaitWritable(stall);
    }
  }

  void Drain() {
    Deadline stall = Deadline::After(Timings().drainStallMs);
    std::uint64_t pending = port_->OutputPending();
    while (port_->Carrier() && !port_->OutputEmpty() && !stall.Expired()) {
      port_->WaitDriver(stall);
      const std::uint64_t now = port_->OutputPending();
      // Only a falling count is progress: 500 to 480 starts the limit again, 480 to 480 lets it
      // run on.
      if (now < pending) stall = Deadline::After(Timings().drainStallMs);
      pending = now;
    }
  }

  // --- the console ---------------------------------------------------------

  Outcome HandleKey(std::uint16_t key) {
    namespace keys = platform::keys;
    // F1 comes before the check of the mode, so local login works on a locked console too; only
    // the exit keys are refused there.
    if (key == keys::kF1) return LeaveAtConsole("! Local login\r\n", kExitLocalLogin);
    const bool exitKey = key == keys::kEsc || key == keys::kCtrlC || key == keys::kAltX;
    if (exitKey && !LockedConsole()) return LeaveAtConsole("! User break\r\n", kExitUserBreak);
    return std::nullopt;
  }

  // Busy the line (or hang it up) so nobody rings into a board that is not
  // answering.
  int LeaveAtConsole(std::string_view text, int code) {
    console_.Print(text);
    if (!port_) return code;
    if (!settings_.MakeBusyStr.empty()) {
      SendCommand(settings_.MakeBusyStr);
      Drain();
    } else {
      port_->SetDtr(false);
    }
    return code;
  }

  void RestartSaverClock() {
    // A ScreenSaver setting of 0 turns the saver off.
    saver_ = settings_.ScreenSaver == 0 ? Deadline::Never() : AfterSeconds(settings_.ScreenSaver);
  }

  void EndSaver() {
    if (!saverActive_) return;
    saverActive_ = false;
    // Starting the saver cleared the screen, so the key help has to be printed again.
    ShowBanner();
    RestartSaverClock();
  }

  // --- the main loop -------------------------------------------------------

  Outcome Step() {
    if (reinit_.Expired()) {
      if (PickUp()) return kExitFailure;
      // Set before the call, because InitialiseModem returns early without a port or init string
      // and leaves the timer alone. An expired timer would then fire on every step, and keys would
      // never be read.
      reinit_ = AfterSeconds(settings_.Timeout);
      return InitialiseModem();
    }
    if (const auto key = console_.TakeKey()) {
      EndSaver();
      // The key that ends the saver is also acted on, so ESC on a blank screen leaves at once
      // unless the console is locked.
      return HandleKey(*key);
    }
    if (port_ && port_->HasInput()) {
      EndSaver();
      if (const auto line = ReadResponseLine()) return HandleResponse(*line);
      return std::nullopt;
    }
    if (!saverActive_ && saver_.Expired()) {
      saverActive_ = true;
      console_.Clear();
      RestartSaverClock();
      return std::nullopt;
    }
    return Idle();
  }

  // Sleeps until a key, a modem character or the next timer.
  Outcome Idle() {
    std::array<platform::WaitEntry, 2> entries{};
    entries[0].fd = console_.KeyboardFd();
    entries[0].read = true;
    if (port_) {
      entries[1].fd = port_->InputDescriptor();
      entries[1].read = true;
    }
    Deadline until = reinit_;
    // Step ignores the saver's deadline while the saver is on. Waiting for it here would, once it
    // passed, make each wait return at once and the loop spin.
    if (!saverActive_) until = Deadline::Earliest(until, saver_);
    // A negative value means the keyboard sets no limit of its own.
    if (const int keyboardMs = console_.KeyboardTimeoutMs(); keyboardMs >= 0)
      until = Deadline::Earliest(until, Deadline::After(static_cast<std::uint64_t>(keyboardMs)));
    // After the wait, a closed line ends the run only when its last input has been read, so a
    // final response is still handled first.
    platform::WaitFor(entries, until);
    // The driver went away under us: nothing will ever arrive on this line.
    if (port_ && entries[1].closed && !port_->HasInput() && !port_->IsStdio()) {
      console_.Print("% FOSSIL not installed\r\n");
      return kExitFailure;
    }
    return std::nullopt;
  }

  const FrontEndSetup& setup_;
  HookConsole& console_;
  HookSettings settings_;
  OutputTable table_{};
  // Empty when no "Port" is set. The functions that use it without a check are reached only after
  // a caller has tested it.
  std::optional<FossilPort> port_;
  bool modemOk_ = false;
  // The time of the next initialisation; in pick-up mode, the time at which the run gives up.
  Deadline reinit_ = Deadline::Never();
  Deadline saver_ = Deadline::Never();
  bool saverActive_ = false;
};

}  // namespace

// Only the third character counts, and its case matters: "/xc" gives kBoard, "/xC" gives kNone.
// The size check comes first because a shorter argument has no third character.
StartMode StartModeOf(std::optional<std::string_view> argument) {
  if (!argument || argument->size() < 3) return StartMode::kNone;
  switch ((*argument)[2]) {
    case 'c': return StartMode::kBoard;
    case 'e': return StartMode::kLockedConsole;
    case 'r': return StartMode::kPickUp;
    default: return StartMode::kNone;
  }
}

int RunHook(const FrontEndSetup& setup, HookConsole& console) {
  FrontEnd frontEnd(setup, console);
  return frontEnd.Run();
}

}  // namespace hook
