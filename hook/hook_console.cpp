// hook/hook_console.cpp: the front end's teletype screen on one window that
// covers the console, and its keys: the console's own first, then those
// queued by the caller.
#include "hook/hook_console.h"

#include <cassert>
#include <cstdio>
#include <string>

#include "platform/console/plain_text.h"

namespace hook {

HookConsole::HookConsole(platform::Console& console) : console_(console) {
  platform::WindowDefinition whole;
  whole.bottom = static_cast<std::uint8_t>(console.rows());
  [[maybe_unused]] const bool created = console_.windows().Create(0, whole, true);
  assert(created && "slot 0 is free and the whole screen always fits");
}

void HookConsole::Print(std::string_view cp437) {
  console_.windows().PutString(cp437);
  if (!copyToStdout_) return;
  const std::string plain = platform::PlainTextFromCp437(cp437);
  std::fwrite(plain.data(), 1, plain.size(), stdout);
  std::fflush(stdout);
}

void HookConsole::Clear() { console_.windows().Clear(); }

std::optional<std::uint16_t> HookConsole::TakeKey() {
  if (auto key = console_.ReadKey(0)) return key;
  if (queued_.empty()) return std::nullopt;
  const std::uint16_t key = queued_.front();
  queued_.pop_front();
  return key;
}

int HookConsole::KeyboardTimeoutMs() const {
  return queued_.empty() ? console_.KeyboardTimeoutMs() : 0;
}

}  // namespace hook
