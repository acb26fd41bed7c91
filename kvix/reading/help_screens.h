// kvix/reading/help_screens.h: "bulletin" shows the operator's screen
// "BULLETIN", "hjälp" and "?" the screen "HELP" (text screens in "TXT").
#pragma once

#include <cstdint>

namespace kvix::reading {

void BulletinCommand(std::uint16_t arg);
void HelpCommand(std::uint16_t arg);

}  // namespace kvix::reading
