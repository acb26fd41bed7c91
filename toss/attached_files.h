// toss/attached_files.h: the check a queued file attach passes before it is
// exported. The mailer sends every file the exported message's subject
// names, and the subject was written on the board at any time before the
// scan: by now a name could lead anywhere, so each is looked at again here.
//
// The board writes each name as the attach directory ("netmail.attachdir"
// in "dat/board.cfg", as ReadBoardOptions gives it) joined with the file's
// name there; names are separated by blanks.
// Invariants:
//  1. A name is accepted only when it starts with the attach directory as
//     the board writes it, and the rest names a regular file inside that
//     directory through no link (absolute names, drive prefixes and ".."
//     in the rest are refused before anything is opened).
//  2. A subject that names no file at all is refused as a whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace toss {

// The first name refused ("" for a subject without names), or nullopt when
// every name is a file the attach may send.
std::optional<std::string> RefusedAttachName(std::string_view subject,
                                             const std::filesystem::path& attachDir);

}  // namespace toss
