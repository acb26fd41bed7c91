// toss/netmail_packer.h: outgoing netmail of the netmail directory into the
// packets of the links, so that a mailer which reads only bundles and flow
// files (binkd) carries it too.
//
// A stored message is taken when it is ours to send (local, or transit mail
// parked here; a file attach only when local), not sent yet, not held and
// not from "ARCmail", and its destination (INTL and TOPT in its text, else
// the header's net and node in the first own zone) is one of the links. It
// goes into that link's packet of this run (bundled with the echomail at
// the end of the run), or with the crash attribute into the link's crash
// packet "NNNNnnnn.cut" of the binkley-style outbound (see flow_files.h),
// which the mailer sends at once. The files a file attach names, each a
// file of the board's attach directory, are listed in the link's flow file
// first: "NNNNnnnn.clo" for crash mail, "NNNNnnnn.flo" otherwise, deleted
// or truncated once sent when the message's FLAGS line says KFS or TFS.
// Then a kill/sent message is deleted and any other gets the sent bit, so
// a mailer reading the directory does not send it a second time. Mail for
// a system that is no link stays for such a mailer, and so do crash mail
// and file attaches when the board writes no flow files (toss.outbound =
// attach): that mailer sends them itself.
#pragma once

#include "toss/toss_context.h"

namespace toss {

// Returns the number of messages packed.
int PackNetmailDirectory(TossContext& ctx);

}  // namespace toss
