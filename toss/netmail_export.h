// toss/netmail_export.h: the scan run's export of the netmail written on the
// board: every text named in the queue "dat/netmail.dat" (16-bit text
// indexes, in the order written) becomes a stored message in the netmail
// directory for the mailer, with its MSGID (and REPLY for a comment), and
// the queue is removed once all are written. A run stopped part-way leaves
// the queue, so the next scan writes those texts again rather than losing
// any. A file attach whose subject no longer names only files of the attach
// directory (attached_files.h) is logged and not written: it stays in the
// store, and the mailer never sees it.
#pragma once

#include "toss/toss_context.h"

namespace toss {

void ExportNetmailQueue(TossContext& ctx);

}  // namespace toss
