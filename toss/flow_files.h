// toss/flow_files.h: the binkley-style outbound that binkd and other current
// mailers read: per link a busy flag, flow files that list the files to
// send, and the crash packet.
//
//   <outbound>NNNNnnnn.<ext>             net and node in hexadecimal, own zone
//   <outbound>NNNNnnnn.pnt/0000pppp.<ext>   a point
//   <outbound minus its "/">.zzz/...     another zone (three hex digits)
// with <ext> "bsy" (the busy flag), "flo" (files sent with the next session),
// "clo" (crash: sent at once) and "cut" (the crash packet).
//
// A flow file line is a path, optionally after one character that says what
// the mailer does with the file once sent: "^" delete it, "#" truncate it,
// none keep it. The lines are absolute paths, as the mailer runs elsewhere.
//
// Invariants:
//  1. Flow files and the crash packet are changed only while this process
//     holds the link's busy flag, which it creates exclusively: while the
//     mailer holds it (a session with the link), nothing of the link changes.
//  2. Listing a file is idempotent: a file already listed (with any prefix)
//     is not listed again, so a run that is repeated sends nothing twice.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/fido_setup.h"

namespace toss {

struct TossContext;

// The path of a link's files without the extension, in the outbound rooted
// at `outboundDir` (own zone `homeZone`).
std::string FlowFileBase(std::string_view outboundDir, std::uint16_t homeZone, const common::FidoAddress& link);
// The same for this run's outbound directory and own zone.
std::string LinkFlowBase(const TossContext& ctx, const common::FidoAddress& link);

// The link's busy flag "<base>.bsy", held while the object lives. A flag
// left by a run of this program that was killed (only one runs at a time,
// under the store's lock) is taken over; one the mailer holds is not.
class LinkBusyFlag {
 public:
  // nullopt while another program holds it (or it cannot be made).
  static std::optional<LinkBusyFlag> Take(const std::string& base);
  LinkBusyFlag(LinkBusyFlag&& other) noexcept;
  LinkBusyFlag& operator=(LinkBusyFlag&&) = delete;
  ~LinkBusyFlag();

 private:
  explicit LinkBusyFlag(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

// True when the link's busy flag exists, whoever holds it.
bool LinkIsBusy(const std::string& base);

// True when the flow file names `file` on one of its lines.
bool FlowFileLists(const std::filesystem::path& flowFile, const std::filesystem::path& file);

// The files the flow file names that exist, in its order.
std::vector<std::filesystem::path> FlowFileEntries(const std::filesystem::path& flowFile);

// Appends "<prefix><file>" unless the file is listed already (prefix '\0':
// none). The caller holds the link's busy flag. A failed write is logged;
// false then.
bool ListInFlowFile(const LinkBusyFlag& heldFlag, const std::filesystem::path& flowFile, char prefix,
                    const std::filesystem::path& file);

}  // namespace toss
