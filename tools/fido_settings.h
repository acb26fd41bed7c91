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

#include "common/fido_setup.h"

namespace tools {

inline constexpr std::string_view kPasswordMask = "********";
inline constexpr std::size_t kMaxFidoLinks = 255;  // indexes in distribution lists are bytes
inline constexpr std::size_t kMaxFidoArchivers = 255;

std::string ShowFidoSettings(const common::FidoSetup& setup);

// For keys that start with "fido."; the refusal (unknown key included), or
// nullopt after the change. A refused change leaves the set-up as it was.
[[nodiscard]] std::optional<std::string> SetFidoSetting(common::FidoSetup& setup, std::string_view key,
                                                        std::string_view value);

}  // namespace tools
