// tools/starter_screens.cpp: the starter screens' texts and their writing.
// Codes used: ^F with 2 (name), 4 (date), 5 (login count), 6 (first name),
// 11 (time used), 17 (time left), 18 (board name), 19 (last login), 21 (user
// number); ^O "<" and ">" with a level (lines for some levels only); ^E and
// ^K (paging on and off).
#include "tools/starter_screens.h"

#include <array>
#include <string_view>

#include "platform/console/cp437_literal.h"
#include "platform/file/file_system.h"
#include "platform/file/private_directory.h"

namespace tools {
namespace {

using namespace platform::cp437_literals;

struct StarterScreen {
  std::string_view fileName;
  std::string_view text;
};

// "\x06" "\x12" is ^F 18, the board's name; "\x0f" "<" is ^O "<" and so on.
const std::array<StarterScreen, 9> kStarterScreens{{
    {"LOGO.ASC",
     "\r\n"
     "  *** " "\x06" "\x12" " ***\r\n"
     "\r\n"
     "  Idag är det "_cp437 "\x06" "\x04" ".\r\n"
     "\r\n"_cp437},
    {"LOGINHLP.ASC",
     "\r\n"
     "Skriv ditt namn eller ditt användarnummer och sedan ditt lösenord.\r\n"
     "Är du ny här, skriv \"Ny\" så får du bli medlem.\r\n"
     "\r\n"_cp437},
    {"WELCOME.ASC",
     "\r\n"
     "Välkommen tillbaka, "_cp437 "\x06" "\x06" "! Det här är ditt besök nummer "_cp437 "\x06" "\x05" ".\r\n"
     "Senast du var här: "_cp437 "\x06" "\x13" ".\r\n"
     "Du har "_cp437 "\x06" "\x11" " kvar av dagens tid.\r\n"
     "\x0f" ">08" "Du är systemoperatör: glöm inte att läsa loggen.\r\n"
     "\r\n"_cp437},
    {"BULLETIN.ASC",
     "\r\n"
     "Anslagstavlan för "_cp437 "\x06" "\x12" ", " "\x06" "\x04" ":\r\n"
     "\r\n"
     "  Inga nya meddelanden från systemoperatören.\r\n"
     "\r\n"_cp437},
    {"HELP.ASC",
     "\x0b"
     "\r\n"
     "Kommandon skrivs med början av varje ord, till exempel \"lä\" för\r\n"
     "\"Läsa (text)\". Tryck bara RETURN för det kommando som prompten visar.\r\n"
     "\r\n"
     "  Lista kommandon   visar alla kommandon du kan använda\r\n"
     "  Läsa (text)       läser en text\r\n"
     "  Skriva (inlägg)   skriver ett nytt inlägg\r\n"
     "  Ropa (på Sysop)   ropar på systemoperatören\r\n"
     "  Logga (ut)        avslutar besöket\r\n"
     "\x0f" "<03" "Som ny medlem kan du ännu inte skriva i alla möten.\r\n"
     "\r\n"
     "\x05"_cp437},
    {"LOGOUT.ASC",
     "\r\n"
     "Tack för besöket, "_cp437 "\x06" "\x06" "! Du har varit inloggad "_cp437 "\x06" "\x0b" ".\r\n"_cp437},
    {"BYEBYE.ASC",
     "\r\n"
     "Hej då, "_cp437 "\x06" "\x02" ", välkommen åter till "_cp437 "\x06" "\x12" "!\r\n"_cp437},
    {"EDHELP.ASC",
     "\r\n"
     "Skriv texten rad för rad. Kommandon börjar med \"!\" först på raden:\r\n"
     "\r\n"
     "  !spara    sparar texten          !bort     kastar bort texten\r\n"
     "  !läsa     visar raderna          !radera   tar bort rader\r\n"
     "  !infoga   infogar en rad         !citera   citerar den kommenterade texten\r\n"
     "  !hjälp    visar den här hjälpen\r\n"
     "\r\n"
     "CTRL-Z sparar också texten.\r\n"
     "\r\n"_cp437},
    // Shown before the new user has given a name: nothing of the user yet.
    {"NEWMEMB.ASC",
     "\r\n"
     "Välkommen som ny medlem i "_cp437 "\x06" "\x12" "!\r\n"
     "Svara på frågorna nedan, så får du ett eget konto.\r\n"
     "\r\n"_cp437},
}};

}  // namespace

std::optional<std::string> WriteStarterScreens(const std::filesystem::path& txtDir) {
  for (const StarterScreen& screen : kStarterScreens) {
    const std::filesystem::path file = txtDir / screen.fileName;
    if (platform::Exists(file) || platform::FindFileIgnoringCase(file)) continue;
    if (!platform::WriteFreshFile(file, screen.text)) return "cannot write " + file.string();
  }
  return std::nullopt;
}

}  // namespace tools
