// kvix/session/yell.cpp: the call for the sysop, polled round by round on
// both keyboards between the tone bursts.
#include "kvix/session/yell.h"

#include "common/user_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_log.h"
#include "kvix/board/current_user.h"
#include "kvix/board/local_console.h"
#include "kvix/parser/dialogues.h"
#include "kvix/parser/key_wait.h"
#include "kvix/session/chat.h"
#include "kvix/session/console_status.h"
#include "kvix/session/text_screen.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/bios_keys.h"
#include "platform/console/cp437_literal.h"
#include "platform/console/status_line.h"
#include "platform/time/clock.h"
#include "platform/time/delay.h"

namespace kvix::session {
namespace {

using namespace platform::cp437_literals;
namespace term = kvix::terminal;

// Takes a caller's request for the sysop through three gates in turn: calls already made, the
// privilege bit and the hours. A request that passes them is counted, logged and run as polled
// rounds, whose CallEnd decides between a chat and the closing message. The count and the pending
// mark live in the shared ChatState. A request stopped at a gate uses up no call, while one that
// reaches the rounds counts even if it is aborted.
constexpr std::uint8_t kMaxYells = 2;
constexpr int kRounds = 28;
constexpr std::uint16_t kToneMs = 55;
// With nine tones of 55 ms (495 ms) before it, a round lasts about 1.17 s, so 28 rounds ring for
// roughly 33 s.
constexpr std::uint32_t kRoundPauseMs = 670;
constexpr unsigned kTones[] = {1000, 1500, 2000};

// The enum value is a bit position, not a mask: a value of 3 tests the bit worth 8.
bool HasPrivilege(common::Privilege p) {
  return (board::CurrentUser().user.record.Privileges >> static_cast<unsigned>(p)) & 1u;
}

void PlaySignal() {
  platform::Console* console = board::LocalConsole();
  for (int i = 0; i < 3; ++i) {
    for (const unsigned hertz : kTones) {
      if (console != nullptr) console->Sound(hertz);
      // Delays even without a console, so the rounds keep their length when no tone can sound.
      platform::Delay(kToneMs);
    }
  }
  if (console != nullptr) console->NoSound();
}

// The permitted hours, or the question or message when outside them; true
// when the call goes on.
bool HoursAllowCall() {
  const common::SystemRecord& s = board::Board().system.record;
  const platform::LocalTime now = platform::ToLocalTime(platform::NowSeconds()).value_or(platform::LocalTime{});
  if (WithinYellHours(now.hour * 60 + now.minute, s.YellFrom, s.YellTo)) return true;
  if (HasPrivilege(common::Privilege::kDisturb)) {
    if (parser::YesNo("Ropa är avslaget, vill du ropa ändå?"_cp437, 0, 1) == 0) return false;
    term::OutNewline();
    return true;
  }
  // The board's own NOYELL screen replaces the built-in texts; only a missing file (-1) leads on
  // to them.
  if (ShowScreen("NOYELL", false) == 0) return false;
  if (s.YellFrom == s.YellTo) {
    term::ProcessOutput().OutErrPrintf("%s", "Ropa är avstängt.\n"_cp437);
  } else {
    term::ProcessOutput().OutErrPrintf("Man får bara ropa mellan %02d:%02d och %02d:%02d.\n"_cp437,
                                       s.YellFrom / 60, s.YellFrom % 60, s.YellTo / 60, s.YellTo % 60);
  }
  return false;
}

enum class CallEnd { kChat, kAborted, kNoAnswer };

// Keys are polled only at the start of a round, the console's first, so F1 wins over a caller's
// key waiting at the same moment. Without devices nothing can interrupt, and the rounds run out to
// kNoAnswer.
CallEnd CallRounds() {
  parser::KeyDevices* devices = parser::ProcessKeyWait().Devices();
  for (int round = 0; round < kRounds; ++round) {
    if (devices != nullptr && devices->ConsoleKeyWaiting()) {
      const std::optional<std::uint16_t> key = devices->ReadConsoleKey();
      if (key == platform::keys::kF1) return CallEnd::kChat;
      term::OutNewline();
      return CallEnd::kAborted;
    }
    if (devices != nullptr && devices->LineCharWaiting()) {
      (void)devices->ReadLineChar();
      term::OutNewline();
      return CallEnd::kAborted;
    }
    if (devices != nullptr && !devices->LineUp()) return CallEnd::kAborted;
    term::OutChar('.');
    // The tones block for about half a second, so the dot is sent out before them.
    term::ProcessOutput().DrainOutput();
    PlaySignal();
    if (devices != nullptr) devices->Wait(kRoundPauseMs);
    else platform::Delay(static_cast<std::uint16_t>(kRoundPauseMs));
  }
  return CallEnd::kNoAnswer;
}

// Step 5 on: the call itself. False when it did not end in a chat.
bool Call() {
  ChatState& chat = ProcessChat();
  ++chat.yellCount;
  DrawConsoleStatus(platform::kStatusYell);
  // Leaves the log line open; the continuation entry for each outcome completes it.
  board::Log(board::kLogCall, "User %s yelling for Sysop ... ",
             board::Board().names.Name(board::CurrentUser().number).c_str());
  term::OutStr("Ropar på Sysop, tryck på en tangent för att avbryta"_cp437);
  switch (CallRounds()) {
    case CallEnd::kChat:
      board::Log(board::kLogContinuation, "Sysop answered.\r\n");
      board::Log(board::kLogCall, "Chat begin\r\n");
      Chat();
      board::Log(board::kLogCall, "Chat ended\r\n");
      return true;
    case CallEnd::kAborted: board::Log(board::kLogContinuation, "aborted.\r\n"); return false;
    case CallEnd::kNoAnswer:
      term::OutNewline();
      if (ShowScreen("NOANSW", false) != 0) term::OutLine("Inget svar. Sysop är inte hemma."_cp437);
      board::Log(board::kLogContinuation, "no answer.\r\n");
      return false;
  }
  return false;
}

}  // namespace

bool WithinYellHours(int minuteOfDay, std::uint16_t yellFrom, std::uint16_t yellTo) {
  // Equal ends land here and give an empty range, which closes the hours all day.
  if (yellFrom <= yellTo) return yellFrom <= minuteOfDay && minuteOfDay < yellTo;
  // From 1320 to 480 (22:00 to 08:00), minute 1410 passes the second test, 180 the first, and 720
  // neither.
  return minuteOfDay < yellTo || minuteOfDay >= yellFrom;
}

void Yell() {
  ChatState& chat = ProcessChat();
  if (chat.yellCount >= kMaxYells) {
    term::ProcessOutput().OutErrPrintf("%s", "Du har redan ropat på Sysop två gånger.\n"_cp437);
    return;
  }
  if (!HasPrivilege(common::Privilege::kYell)) {
    term::ProcessOutput().OutErrPrintf("%s", "Du har inte rätt att ropa på Sysop.\n"_cp437);
  } else if (HoursAllowCall() && Call()) {
    return;
  }
  // Reached after a refusal for rights or hours as well as after an aborted or unanswered call; a
  // chat or a used-up count returns earlier.
  chat.yellPending = true;
  ShowSessionStatus();
}

void YellCommand(std::uint16_t) { Yell(); }

}  // namespace kvix::session
