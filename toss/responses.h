// toss/responses.h: the automatic answers to a received netmail, written
// to the netmail directory (local attribute) for the mailer to send:
//  - a bounce returns a netmail for an unknown local user to its sender,
//    with a copy of it (its SOH kludge marks shown as "@");
//  - a receipt confirms a netmail that asked for one (RRQ), with the time
//    it was received in UTC.
// Both come from "SysOp" at the own address the netmail was addressed to.
#pragma once

#include <string>

#include "common/fido_setup.h"
#include "toss/toss_context.h"

namespace toss {

enum class ResponseMode { kBounce = 1, kReceipt = 2 };

struct ReceivedNetmail {
  std::string author, recipient, subject;
  common::FidoAddress origin;
};

// `text` is the message's text; a bounce replaces its SOH bytes by "@" in
// place, so a copy stored afterwards shows them the same way.
void DoResponse(TossContext& ctx, ResponseMode mode, int ownIndex, const ReceivedNetmail& m,
                std::string& text);

}  // namespace toss
