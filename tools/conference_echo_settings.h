// tools/conference_echo_settings.h: the echo settings of the conferences in
// "dat/confhead.dat" as "key = value" lines, the settings the tosser builds
// its area list from:
//   conf.N.echo.type            "Lokalt", "Anonymt", "ECHO" or "Int. ECHO"
//   conf.N.echo.tag             echo tag
//   conf.N.echo.distribution    the links the echo is sent to, by address
//   conf.N.echo.charset         "ASCII", "IBM" or "ISO Latin"
//   conf.N.echo.origin          origin line: the number of an origin.N key
//   conf.N.echo.address         the own address the echo travels under
//   conf.N.echo.convert_7bit    on/off (off: the record's 02h flag)
//   conf.N.echo.strip_tearline  on/off (04h)
//   conf.N.echo.sot_eot         on/off (08h)
// N is a conference in use (513 to `TopConf`, not erased, with a live name).
// Every conference shows its type; only echo conferences show and take the
// rest. Making a conference local or anonymous clears its echo tag,
// distribution list, origin and the tear line and SOT/EOT flags, as the
// board's own settings editor does.
//
// The file is worked on as bytes: only records that change are decoded and
// encoded again, so every other record stays byte for byte.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/name_table.h"
#include "tools/fido_address_text.h"

namespace tools {

struct ConferenceHeads {
  std::vector<std::byte> bytes;  // "dat/confhead.dat"
  common::NameTable names;          // "dat/names.dat"
  std::vector<std::byte> rights;    // "dat/confrght.dat", read to keep its invariants, never written
};

std::string ShowConferenceEchoSettings(const ConferenceHeads& heads, const EchoContext& context);

// For keys "conf.N.echo.*"; the refusal, or nullopt after the change.
[[nodiscard]] std::optional<std::string> SetConferenceEchoSetting(ConferenceHeads& heads, const EchoContext& context,
                                                                  std::string_view key, std::string_view value);

// Whether the key belongs here ("conf.<number>.echo." at its start).
bool IsConferenceEchoKey(std::string_view key);

// The echo tags of the echo conferences in use, with their numbers.
struct EchoTagUse {
  std::uint16_t conference;
  std::string tag;
};
std::vector<EchoTagUse> ConferenceEchoTags(const ConferenceHeads& heads, const common::SystemRecord& system);

}  // namespace tools
