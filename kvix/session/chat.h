// kvix/session/chat.h: the chat between the sysop at the console and the
// caller, and the session's record of the caller's calls for the sysop.
//
// During a chat both sides type lines that show on both screens, each side
// in its own colour; F1 at the console ends it, F2 opens or closes a chat log
// file whose name the sysop types at the console. The caller's lines go into
// the log as text.
// Invariants:
//  1. chatActive (the key wait's flag) is set exactly while Chat runs.
//  2. The chat log is open only during a chat; every opening appends.
//  3. yellCount is at most 2 between two chats and 0 after a chat.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file/stream.h"

namespace kvix::session {

struct ChatState {
  std::uint8_t yellCount = 0;  // calls in this session
  bool yellPending = false;    // a call ended without a chat: the name blinks
  std::optional<platform::Stream> chatLog;
  std::string chatLogName;     // the last name typed, kept for the whole run
};

ChatState& ProcessChat();

// Runs a chat; nothing when one is running already.
void Chat();
// F2 at the console during a chat.
void ToggleChatLog();
// A new session: no calls made, nothing pending (the log name stays).
void ResetYells();

}  // namespace kvix::session
