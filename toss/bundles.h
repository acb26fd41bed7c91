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
// directory), extended while it exists and is from today. A new bundle gets
// an attach message from "ARCmail" in the netmail directory (for mailers
// that read those) and a line "^<bundle>" in the link's flow file of a
// binkley-style outbound (for binkd and other current mailers):
//   <outbound>NNNNnnnn.flo            net and node in hexadecimal, own zone
//   <outbound>NNNNnnnn.pnt/0000pppp.flo   a point
//   <outbound minus its "/">.zzz/...  another zone (three hex digits)
// While the link's "NNNNnnnn.bsy" exists (the mailer is busy with it) its
// packets stay for a later run.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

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

// The flow file of a link in the binkley-style outbound rooted at the
// outbound directory (own zone `homeZone`).
std::string FlowFileBase(std::string_view outboundDir, std::uint16_t homeZone,
                         const common::FidoAddress& link);

}  // namespace toss
