// tools/starter_screens.h: the text screens a new board starts with in
// "TXT/": a logo, the login help, the welcome and bulletin screens, the
// help, the logout and goodbye screens, the editor's help and the new
// member's greeting, so the first caller is greeted by the board and not by
// missing files. The sysop edits or replaces them at will.
//
// Each is CP437 text with DOS line ends in the screen language, using only
// codes that never wait for a key (values, level branches, paging), so a
// caller's first login runs straight through.
// Invariant: a screen that exists (in any case of its name) is never
// overwritten.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tools {

// Writes the missing starter screens into `txtDir` (which must exist);
// the failure text, or nullopt.
std::optional<std::string> WriteStarterScreens(const std::filesystem::path& txtDir);

}  // namespace tools
