// toss/echo_sender.h: sends one echomail message of the current area to the
// area's links: the links named in its distribution list, except the one
// the message came from. The SEEN-BY and PATH lines are rebuilt from the
// context's lists (with the targets and this system added) and appended to
// the text before it is written.
#pragma once

#include <span>
#include <string>

#include "toss/dup_ring.h"
#include "toss/toss_context.h"

namespace toss {

void SendEcho(TossContext& ctx, std::span<const std::byte, kNameBlockSize> nameBlock,
              std::string& text);

}  // namespace toss
