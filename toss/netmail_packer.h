// toss/netmail_packer.h: outgoing netmail of the netmail directory into the
// packets of the links, so that a mailer which reads only bundles and flow
// files (binkd) carries it too.
//
// A stored message is taken when it is ours to send (local, or transit mail
// parked here), not sent yet, not a file attach and not from "ARCmail",
// and its destination (INTL and TOPT in its text, else the header's net and
// node in the first own zone) is one of the links. It goes into that link's
// packet of this run (bundled with the echomail at the end of the run), or
// with the crash attribute into the link's crash packet "NNNNnnnn.cut" of
// the binkley-style outbound (see bundles.h), which the mailer sends at
// once; then a kill/sent message is deleted and any other gets the sent
// bit, so a mailer reading the directory does not send it a second time.
// Mail for a system that is no link stays for such a mailer.
#pragma once

#include "toss/toss_context.h"

namespace toss {

// Returns the number of messages packed.
int PackNetmailDirectory(TossContext& ctx);

}  // namespace toss
