// toss/new_stored_message.h: a stored message the tosser writes of its own
// (bounces, receipts, exported netmail, bundle attachments): its header and
// its first kludge lines, for the caller to add the text.
//
// The kludges always name both full addresses: INTL with the destination
// and the origin zone, net and node; FMPT and TOPT for points; then the
// TID and PID lines.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "common/fido_setup.h"
#include "toss/stored_message.h"

namespace toss {

struct NewMessage {
  std::uint16_t attribute = 0;
  std::string subject, toName, fromName;
  common::FidoAddress to, from;
  std::time_t date = 0;  // 0: now
};

struct StoredMessageStart {
  StoredMessageHeader header;
  std::string kludges;
};

StoredMessageStart NewStoredMessage(const NewMessage& m, std::uint32_t programStamp);

}  // namespace toss
