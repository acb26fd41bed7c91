// tools/pass_through_settings.h: the pass-through areas of
// "dat/passthru.dat" as "key = value" lines under "passthru.":
//   passthru.count             number of areas
//   passthru.N.tag             echo tag
//   passthru.N.distribution    the links it is exchanged with, by address
//   passthru.N.address         the own address it travels under
// N counts from 1; the key of the area just past the last one adds it. The
// tosser numbers these areas above the highest conference, up to 767, so no
// more than that many are accepted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tools/fido_address_text.h"
#include "tools/pass_through_file.h"

namespace tools {

std::string ShowPassThruSettings(const PassThruFile& file, const EchoContext& context);

// For keys that start with "passthru."; the refusal, or nullopt after the change.
[[nodiscard]] std::optional<std::string> SetPassThruSetting(PassThruFile& file, const EchoContext& context,
                                                            std::string_view key, std::string_view value);

}  // namespace tools
