// tools/fido_settings.h: the settings of "dat/fido.dat" (links, archivers,
// the tosser's options) as "key = value" lines, every key under "fido.".
//
// Links and archivers are numbered from 1 in the keys (fido.link.1 is the
// first link record, index 0 in distribution lists). A key of the record
// just past the last one adds that record, so a set-up can be written from
// nothing line by line. A packet password is a secret: `show` prints a mask
// in its place, and the mask given back means "keep the password".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/fido_setup.h"

namespace tools {

inline constexpr std::string_view kPasswordMask = "********";
inline constexpr std::size_t kMaxFidoLinks = 255;  // indexes in distribution lists are bytes
inline constexpr std::size_t kMaxFidoArchivers = 255;

// The archivers a new store starts with, for Debian's programs, each run
// without questions (input from nowhere) and with the options the tosser
// relies on when it unpacks a received bundle into a private directory:
// paths dropped from the member names, no file overwritten.
//   ZIP "PK\3\4" at 0: zip -j -q / unzip -j -n -qq
//   ARJ 60EAh at 0:     arj a -e -y / arj e -n -y
//   LHA "-lh" at 2:     lha aq / lha eqi (Debian's lha is lhasa, which only
//                       unpacks: packing for such a link fails until an lha
//                       that packs is on the PATH)
std::vector<common::FidoArchiver> DefaultArchivers();

// A link record as kvixsetup adds one: it packs with the archiver named ZIP
// when there is one (the first archiver otherwise).
common::FidoLink NewLink(const common::FidoSetup& setup);

std::string ShowFidoSettings(const common::FidoSetup& setup);

// For keys that start with "fido."; the refusal (unknown key included), or
// nullopt after the change. A refused change leaves the set-up as it was.
[[nodiscard]] std::optional<std::string> SetFidoSetting(common::FidoSetup& setup, std::string_view key,
                                                        std::string_view value);

}  // namespace tools
