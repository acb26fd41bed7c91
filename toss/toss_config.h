// toss/toss_config.h: the tosser's set-up files: "dat/fido.dat" (links,
// archivers, options), the board's "dat/board.cfg", "ALIAS.CFG" (other
// names local users get netmail under) and the MSGID index kept between
// runs.
#pragma once

#include <string_view>

#include "toss/toss_context.h"

namespace toss {

inline constexpr char kFidoFile[] = "dat/fido.dat";
inline constexpr char kAliasFile[] = "ALIAS.CFG";
inline constexpr std::size_t kMaxAliases = 65;

// 0, or -1 missing, -2 cannot be opened, -3 short or foreign (logged).
// Then also the board's settings the tosser uses (ReadBoardSettings).
int ReadFidoDat(TossContext& ctx);
// "dat/board.cfg": the outbound to write and the attach directory. A file
// that cannot be read keeps the defaults, logged (the board starts with
// them too); a missing one keeps them silently.
void ReadBoardSettings(TossContext& ctx);
void LoadAliases(TossContext& ctx);
// One "ALIAS.CFG" line; false (and nothing added) for a line in the wrong
// form. User numbers run from 1 to `TopUser`: 0 is the default user, and the
// user count falls below the highest number as users are deleted.
bool ParseAliasLine(std::string_view line, std::uint16_t topUser,
                    const std::array<std::uint8_t, 256>& lower, Alias& out);
// Merges this run's MSGIDs into "dat/mid.dat" (fatal when it cannot be written).
void SaveMsgids(TossContext& ctx);

}  // namespace toss
