// toss/bundles.h: compressed mail bundles ("ARCmail"): unpacking what the
// mailer received, packing the outbound packets for each link.
//
// Received bundles are names of the day pattern ("0000FFFE.MO0": any name
// of [0-9A-Za-z.] whose extension is a day code and one character). Each is
// unpacked by its archiver into a fresh private directory (0700) inside the
// inbound directory, under bounds on size and members; from there only
// regular files named as packets ("[0-9a-f]{8}.pkt", any case) move into
// the inbound directory, never replacing a file there (a taken name gets
// the next free number); everything else is logged and deleted with the
// private directory. A bundle whose unpacking fails is kept under a bad
// name (".MO0" -> ".BO0"), never deleted; the packets an archiver that
// reported a fault did unpack are tossed all the same, those of a bundle
// that went over the bounds are not.
//
// Packing: one bundle per link and day ("%08lX.<day>0" in the outbound
// directory), extended while it exists and is from today. Which outbound
// the bundles are handed over in is the board's setting (toss.outbound):
// an attach message from "ARCmail" in the netmail directory for a new
// bundle (mailers that read those), and/or a line "^<bundle>" in the link's
// flow file (binkd and other current mailers; see flow_files.h). While the
// link's busy flag is held by the mailer its packets stay for a later run;
// the pass holds the flag itself from before it touches the bundle until
// the bundle is listed. A bundle of an attach message that its flow file
// does not list (its listing failed) is listed by the next pass; the attach
// message of a bundle that is gone is deleted.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

#include "toss/flow_files.h"
#include "toss/packet_reader.h"
#include "toss/toss_context.h"

namespace toss {

// Limits on one bundle's unpacking: a bundle that goes over is kept as bad.
inline constexpr std::uint64_t kMaxMemberBytes = 64ull << 20;
inline constexpr std::uint64_t kMaxUnpackedBytes = 256ull << 20;
inline constexpr std::uint64_t kMaxMembers = 1000;

// "SU" ... "SA" for the weekday of the local time.
std::string DayCode(std::time_t when);
bool IsBundleName(std::string_view fileName);
bool IsPacketName(std::string_view fileName);

// The unpack pass of the toss run. False when the remaining bundles wait
// for the next run (low disk space, or a bundle gave no packet to toss).
bool UnpackBundles(TossContext& ctx, PacketReader& reader);

// The pack pass at the end of the toss and scan runs.
void PackOutbound(TossContext& ctx);

}  // namespace toss
