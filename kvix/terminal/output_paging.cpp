// kvix/terminal/output_paging.cpp: the page pause, the caller's abort keys and
// the carrier, the three things that can stop a long output.
#include "kvix/terminal/output.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace kvix::terminal {
namespace {

constexpr int kEnter = 13;
constexpr std::chrono::milliseconds kBreakLength{100};
// How long one wait for the driver's queue lasts before the carrier and the
// abort keys are looked at again.
constexpr std::chrono::milliseconds kDrainStep{100};

}  // namespace

Output::PauseKey Output::ClassifyPauseKey(int key) const {
  if (key <= 0 || key > 255) return PauseKey::kNone;
  if (key == kEnter) return PauseKey::kGo;
  switch (tables_.LowerTable[static_cast<std::size_t>(key)]) {
    case 'j':
    case 'y':
      return PauseKey::kGo;
    case ' ':
    case 'n':
    case 'q':
      return PauseKey::kStop;
    default:
      return PauseKey::kNone;
  }
}

// True when the key ends the pause.
bool Output::EndPauseOn(PauseKey key) {
  if (key == PauseKey::kNone) return false;
  if (key == PauseKey::kStop && state_.abortKeysOn) state_.outputAborted = true;
  return true;
}

void Output::PagePause() {
  if (input_ == nullptr) return;  // nobody to answer: output just goes on
  while (input_->KeyWaiting() && !state_.outputAborted && !state_.carrierLost) {
    if (EndPauseOn(ClassifyPauseKey(input_->GetKey()))) return;  // typed ahead: no prompt
  }
  if (state_.outputAborted) return;
  DrainOutput();
  if (state_.outputAborted) return;

  const int saved = curSlot_;
  SetColour(kSlotPrompt);
  OutStr("\r<RETURN>");
  SetColour(saved);
  while (!state_.outputAborted && !state_.carrierLost) {
    if (EndPauseOn(ClassifyPauseKey(input_->GetKey()))) break;
  }
  OutStr("\r        \r");
  // The key-wait has just reloaded linesLeft; the prompt's line is reused.
  if (state_.linesLeft > 0) --state_.linesLeft;
}

void Output::HandleAbortReply(std::uint16_t reply) {
  if (reply == 0) return;
  if (console_ != nullptr) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, "\r\nAX = %x  DX = %x\r\n", reply,
                                line_ != nullptr ? line_->Port() : 0u);
    if (n > 0) {
      console_->Put(std::span(reinterpret_cast<const std::uint8_t*>(text),
                              std::min(static_cast<std::size_t>(n), sizeof text - 1)));
    }
  }
  Purge();
  state_.outputAborted = true;
}

void Output::Purge() {
  if (line_ == nullptr) return;
  line_->PurgeOutput();
  if (state_.breakOnAbort) line_->SendBreak(kBreakLength);
  line_->PurgeInput();
}

bool Output::CheckCarrier() {
  if (state_.carrierLost) return false;
  if (line_ == nullptr || line_->CarrierPresent()) return true;
  LoseCarrier();
  Purge();
  return false;
}

void Output::DrainOutput() {
  if (line_ == nullptr || state_.outputAborted) return;
  for (;;) {
    if (!line_->CarrierPresent()) {
      LoseCarrier();
      return;
    }
    if (line_->WaitOutputEmpty(kDrainStep)) return;
    if (!state_.abortKeysOn) continue;
    const std::uint16_t reply = line_->CheckAbortKeys(true);
    if (reply != 0) {
      HandleAbortReply(reply);
      return;
    }
  }
}

int Output::SetAbortKeys(bool on) {
  state_.abortKeysOn = on;
  if (line_ == nullptr) {
    const bool was = state_.outputAborted;
    state_.outputAborted = false;
    return was ? 1 : 0;
  }
  const std::uint16_t reply = line_->CheckAbortKeys(on);
  if (reply != 0 && on) {
    HandleAbortReply(reply);
    return 1;
  }
  state_.outputAborted = false;
  return 0;
}

}  // namespace kvix::terminal
