// "bulletin" shows the operator's screen "BULLETIN", "hjälp" and "?" the
// screen "HELP" (text screens in "TXT"). What holds in it is stated in
// help_screens.h.
#include "kvix/reading/help_screens.h"

#include "kvix/text/screen_display.h"

namespace kvix::reading {

void BulletinCommand(std::uint16_t) { text::ShowSessionScreen("BULLETIN", true); }
void HelpCommand(std::uint16_t) { text::ShowSessionScreen("HELP", true); }

}  // namespace kvix::reading
