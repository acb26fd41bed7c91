// kvix/parser/command_table.cpp: the rows of the built-in commands and the
// help groups, as display name and match name in the board's code page.
// The table is built from these rows at first use and again by
// ResetCommandTable, so the external rows always start empty.
#include "kvix/parser/command_table.h"

#include "kvix/terminal/char_tables.h"
#include "platform/console/cp437_literal.h"

namespace kvix::parser {

using namespace platform::cp437_literals;

namespace {

struct BuiltinRow {
  std::uint16_t arg;
  std::uint16_t group;
  std::uint8_t level;
  std::uint8_t argKind;
  const char* displayName;
  const char* matchName;
};

// Arg, group, level, argument kind, display name, match name (CP437); the
// comment names the row number and the part of the board that handles it.
constexpr BuiltinRow kBuiltins[kBuiltinRows] = {
    {0, 0, 1, 0, "?", "?"},  // 1 (listings and status)
    {1, 5, 3, 3, "Addera kopiemottagare", "addera kopiemottagare"},  // 2 (receivers, moving, deleting)
    {0, 5, 3, 3, "Addera mottagare", "addera mottagare"},  // 3 (receivers, moving, deleting)
    {6, 7, 3, 3, "(File-) attach", "attach"},  // 4 (netmail and writing)
    {0, 7, 3, 2, "Avmarkera (text)", "avmarkera"},  // 5 (marks and notes)
    {1, 7, 2, 3, "Avprioritera (möte)"_cp437, "avprioritera"},  // 6 (conference membership)
    {0, 2, 3, 3, "(Bli) anonym", "anonym"},  // 7 (listings and status)
    {0, 7, 2, 3, "(Bli) medlem (i möte)"_cp437, "medlem"},  // 8 (conference membership)
    {2, 7, 3, 0, "Börja (om med nytt namn)"_cp437, "börja"_cp437},  // 9 (session commands)
    {0, 7, 4, 0, "Debug", "debug"},  // 10 (listings and status)
    {0, 1, 1, 2, "Endast (läsa senaste)"_cp437, "endast"},  // 11 (reading order)
    {5, 7, 3, 3, "(File-) request", "request"},  // 12 (netmail and writing)
    {0, 1, 1, 3, "Filtrera (bort texter från)"_cp437, "filtrera"},  // 13 (selection and search)
    {2, 5, 3, 3, "Flytta (text)", "flytta"},  // 14 (receivers, moving, deleting)
    {0, 7, 1, 3, "Gå (till möte)"_cp437, "gå"_cp437},  // 15 (navigation)
    {0, 1, 1, 0, "(Gå till) nästa möte"_cp437, "nästa möte"_cp437},  // 16 (navigation)
    {0, 0, 1, 0, "Hjälp"_cp437, "hjälp"_cp437},  // 17 (listings and status)
    {0, 1, 1, 3, "Hoppa över (kommentarsgren)"_cp437, "hoppa över"_cp437},  // 18 (reading order)
    {1, 1, 1, 3, "Hoppa (över kommentars-) träd"_cp437, "hoppa träd"_cp437},  // 19 (reading order)
    {2, 2, 3, 2, "Kommentera (text)", "kommentera"},  // 20 (netmail and writing)
    {0, 3, 1, 3, "Lista användare"_cp437, "lista användare"_cp437},  // 21 (session commands)
    {2, 3, 1, 3, "Lista echomöten"_cp437, "lista echomöten"_cp437},  // 22 (navigation)
    {0, 3, 1, 3, "Lista flaggor", "lista flaggor"},  // 23 (session commands)
    {1, 3, 1, 0, "(Lisa inloggade) sedan sist", "sedan sist"},  // 24 (session commands)
    {0, 0, 1, 3, "Lista kommandon", "lista kommandon"},  // 25 (command lists)
    {1, 3, 1, 3, "Lista (kommentars-) gren", "lista gren"},  // 26 (reading order)
    {0, 3, 1, 3, "Lista (kommentars-) träd"_cp437, "lista träd"_cp437},  // 27 (reading order)
    {1, 3, 1, 3, "Lista lokala (-möten)"_cp437, "lista lokala"},  // 28 (navigation)
    {0, 3, 1, 3, "Lista läsare"_cp437, "lista läsare"_cp437},  // 29 (listings and status)
    {0, 3, 3, 3, "Lista markerade (texter)", "lista markerade"},  // 30 (marks and notes)
    {0, 3, 1, 3, "Lista medlemmar", "lista medlemmar"},  // 31 (listings and status)
    {0, 3, 1, 3, "Lista möten"_cp437, "lista möten"_cp437},  // 32 (navigation)
    {0, 3, 1, 3, "Lista nyheter", "lista nyheter"},  // 33 (navigation)
    {1, 3, 1, 3, "Lista olästa (texter)"_cp437, "lista olästa"_cp437},  // 34 (selection and search)
    {0, 3, 1, 3, "Lista privilegier", "lista privilegier"},  // 35 (session commands)
    {0, 3, 1, 3, "Lista rättigheter (i möte)"_cp437, "lista rättigheter"_cp437},  // 36 (listings and status)
    {0, 3, 1, 3, "Lista senast (inloggade användare)"_cp437, "lista senast"},  // 37 (session commands)
    {0, 3, 1, 0, "Lista systemflaggor", "lista systemflaggor"},  // 38 (session commands)
    {3, 3, 1, 3, "Lista sökta (texter)"_cp437, "lista sökta"_cp437},  // 39 (selection and search)
    {0, 3, 1, 3, "Lista texter", "lista texter"},  // 40 (selection and search)
    {2, 3, 1, 3, "Lista valda (texter)", "lista valda"},  // 41 (selection and search)
    {0, 3, 1, 3, "Lista ärenden"_cp437, "lista ärenden"_cp437},  // 42 (selection and search)
    {0, 7, 1, 0, "Logga (ut)", "logga"},  // 43 (session commands)
    {9, 1, 1, 3, "(Läsa) alla (olästa texter)"_cp437, "alla"},  // 44 (reading order)
    {8, 1, 1, 2, "(Läsa) hela (texten)"_cp437, "hela"},  // 45 (reading order)
    {3, 1, 1, 0, "(Läsa) nästa kommentar"_cp437, "nästa kommentar"_cp437},  // 46 (reading order)
    {11, 1, 3, 0, "(Läsa) nästa markerade"_cp437, "nästa markerade"_cp437},  // 47 (reading order)
    {10, 1, 1, 0, "(Läsa) nästa sökta"_cp437, "nästa sökta"_cp437},  // 48 (reading order)
    {2, 1, 1, 0, "(Läsa) nästa text"_cp437, "nästa text"_cp437},  // 49 (reading order)
    {7, 1, 1, 0, "(Läsa) nästa valda"_cp437, "nästa valda"_cp437},  // 50 (reading order)
    {0, 1, 1, 2, "Läsa (text)"_cp437, "läsa"_cp437},  // 51 (reading order)
    {1, 1, 1, 0, "(Läsa texten) igen"_cp437, "igen"},  // 52 (reading order)
    {0, 7, 3, 2, "Markera (text)", "markera"},  // 53 (marks and notes)
    {0, 1, 2, 3, "(Markera text som) oläst"_cp437, "oläst"_cp437},  // 54 (reading order)
    {0, 7, 2, 3, "Prioritera (möte)"_cp437, "prioritera"},  // 55 (conference membership)
    {0, 6, 9, 3, "Radera användare"_cp437, "radera användare"_cp437},  // 56 (user lifecycle)
    {0, 4, 2, 0, "Radera lapp", "radera lapp"},  // 57 (presentations and notes)
    {0, 5, 3, 3, "Radera möte"_cp437, "radera möte"_cp437},  // 58 (conference membership)
    {0, 4, 2, 0, "Radera presentation", "radera presentation"},  // 59 (presentations and notes)
    {5, 5, 3, 3, "Radera text", "radera text"},  // 60 (receivers, moving, deleting)
    {0, 7, 10, 2, "Reexportera (text)", "reexportera"},  // 61 (listings and status)
    {0, 7, 1, 0, "Ropa (på Sysop)"_cp437, "ropa"},  // 62 (yell and chat)
    {0, 3, 1, 3, "(Se) status (för)"_cp437, "status"},  // 63 (listings and status)
    {0, 7, 1, 0, "Textsök"_cp437, "textsök"_cp437},  // 64 (selection and search)
    {0, 3, 1, 0, "(Se) tiden", "tiden"},  // 65 (session commands)
    {4, 7, 10, 0, "Shutdown", "shutdown"},  // 66 (session commands)
    {0, 6, 9, 3, "Skapa användare"_cp437, "skapa användare"_cp437},  // 67 (user lifecycle)
    {0, 5, 3, 3, "Skapa möte"_cp437, "skapa möte"_cp437},  // 68 (conference membership)
    {1, 2, 1, 3, "(Skriva) brev (till)", "brev"},  // 69 (netmail and writing)
    {0, 2, 3, 3, "(Skriva) inlägg"_cp437, "inlägg"_cp437},  // 70 (netmail and writing)
    {0, 2, 3, 3, "Skriva (inlägg)"_cp437, "skriva"},  // 71 (netmail and writing)
    {4, 2, 3, 3, "(Skriva) nätbrev (till)"_cp437, "nätbrev"_cp437},  // 72 (netmail and writing)
    {3, 2, 3, 2, "(Skriva) personligt (svar)", "personligt"},  // 73 (netmail and writing)
    {1, 7, 1, 0, "Sluta", "sluta"},  // 74 (session commands)
    {0, 4, 2, 3, "Slå av (flagga)"_cp437, "slå av"_cp437},  // 75 (rights and flags)
    {2, 4, 2, 3, "Slå på (flagga)"_cp437, "slå på"_cp437},  // 76 (rights and flags)
    {0, 7, 10, 3, "Spara (text till fil)", "spara"},  // 77 (quoting and copies)
    {4, 5, 3, 3, "Subtrahera (mottagare)", "subtrahera"},  // 78 (receivers, moving, deleting)
    {0, 3, 1, 0, "Sysinfo", "sysinfo"},  // 79 (listings and status)
    {1, 7, 10, 3, "Utskrift (av text till skrivare)", "utskrift"},  // 80 (quoting and copies)
    {0, 7, 2, 3, "Utträda (ur möte)"_cp437, "utträda"_cp437},  // 81 (conference membership)
    {0, 3, 1, 0, "Var (är jag)"_cp437, "var"},  // 82 (navigation)
    {1, 3, 1, 0, "Version", "version"},  // 83 (session commands)
    {0, 7, 1, 0, "(Visa) bulletin", "bulletin"},  // 84 (listings and status)
    {0, 0, 1, 3, "(Visa) meny (över kommandon)"_cp437, "meny"},  // 85 (command lists)
    {0, 1, 3, 3, "Välj (texter)"_cp437, "välj"_cp437},  // 86 (selection and search)
    {5, 1, 1, 0, "Återse första (texten i trädet)"_cp437, "återse första"_cp437},  // 87 (reading order)
    {2, 1, 1, 3, "Återse (kommentars-) gren"_cp437, "återse gren"_cp437},  // 88 (reading order)
    {4, 1, 1, 0, "Återse kommenterade (texten)"_cp437, "återse kommenterade"_cp437},  // 89 (reading order)
    {0, 1, 1, 3, "Återse lapp (för användare)"_cp437, "återse lapp"_cp437},  // 90 (marks and notes)
    {0, 1, 3, 3, "Återse markerade (texter)"_cp437, "återse markerade"_cp437},  // 91 (marks and notes)
    {0, 1, 1, 3, "Återse presentation (för användare)"_cp437, "återse presentation"_cp437},  // 92 (marks and notes)
    {3, 1, 1, 3, "Återse (kommentars-) träd"_cp437, "återse träd"_cp437},  // 93 (reading order)
    {6, 1, 1, 0, "Återse senaste (originaltext)"_cp437, "återse senaste"_cp437},  // 94 (reading order)
    {0, 6, 9, 3, "Ändra användare"_cp437, "ändra användare"_cp437},  // 95 (user lifecycle)
    {1, 6, 10, 3, "Ändra defaultanvändare"_cp437, "ändra defaultanvändare"_cp437},  // 96 (user lifecycle)
    {0, 4, 2, 0, "Ändra flaggor"_cp437, "ändra flaggor"_cp437},  // 97 (rights and flags)
    {0, 4, 2, 0, "Ändra lapp"_cp437, "ändra lapp"_cp437},  // 98 (presentations and notes)
    {0, 4, 3, 0, "Ändra lösenord"_cp437, "ändra lösenord"_cp437},  // 99 (passwords)
    {0, 4, 3, 0, "Ändra namn"_cp437, "ändra namn"_cp437},  // 100 (user lifecycle)
    {0, 5, 3, 3, "Ändra möte"_cp437, "ändra möte"_cp437},  // 101 (conference settings)
    {0, 6, 3, 0, "Ändra personuppgifter"_cp437, "ändra personuppgifter"_cp437},  // 102 (user settings)
    {0, 4, 2, 0, "Ändra presentation"_cp437, "ändra presentation"_cp437},  // 103 (presentations and notes)
    {0, 5, 3, 3, "Ändra rättigheter"_cp437, "ändra rättigheter"_cp437},  // 104 (rights and flags)
    {0, 7, 9, 0, "Ändra systemflaggor"_cp437, "ändra systemflaggor"_cp437},  // 105 (user settings)
    {0, 4, 2, 3, "Ändra terminal (-inställningar)"_cp437, "ändra terminal"_cp437},  // 106 (terminal settings)
};

constexpr const char* kFixedGroups[8][2] = {
    {"(Kommandon för att få) hjälp"_cp437, "hjälp"_cp437},
    {"(Kommandon för att) läsa (texter)"_cp437, "läsa"_cp437},
    {"(Kommandon för att) skriva (texter)"_cp437, "skriva"},
    {"(Kommandon för att få) information"_cp437, "information"},
    {"(Kommandon för att ändra) inställningar"_cp437, "inställningar"_cp437},
    {"(Kommandon för att administrera) möten"_cp437, "möten"_cp437},
    {"(Kommandon för att administrera) användare"_cp437, "användare"_cp437},
    {"Övriga (kommandon)"_cp437, "övriga"_cp437},
};

CommandTableRows BuiltTable() {
  CommandTableRows rows;
  for (std::size_t i = 0; i < kBuiltinRows; ++i) {
    const BuiltinRow& b = kBuiltins[i];
    rows[i] = CommandRecord{b.arg, b.group, b.level, b.argKind, nullptr, b.displayName, b.matchName};
  }
  for (std::size_t i = kBuiltinRows; i < kBuiltinRows + kExternalRows; ++i) {
    rows[i] = CommandRecord{kEndOfTable, kExternalGroup, kAboveEveryLevel, kArgNone, nullptr, "", ""};
  }
  rows[kTableRows - 1] = CommandRecord{};
  return rows;
}

CommandGroupList BuiltGroups() {
  CommandGroupList groups;
  for (std::size_t i = 0; i < 8; ++i) groups[i] = {kFixedGroups[i][0], kFixedGroups[i][1]};
  return groups;
}

}  // namespace

CommandTableRows& CommandTable() {
  static CommandTableRows table = BuiltTable();
  return table;
}

CommandGroupList& CommandGroups() {
  static CommandGroupList groups = BuiltGroups();
  return groups;
}

void ResetCommandTable() {
  CommandTable() = BuiltTable();
  CommandGroups() = BuiltGroups();
}

std::span<const CommandRecord> ActiveRows(std::span<const CommandRecord> table) {
  std::size_t n = 0;
  while (n < table.size() && table[n].arg != kEndOfTable) ++n;
  return table.first(n);
}

std::size_t GroupCount() {
  std::size_t n = 0;
  const CommandGroupList& groups = CommandGroups();
  while (n < groups.size() && !groups[n].matchName.empty()) ++n;
  return n;
}

int FindRow(std::string_view matchName) {
  const CommandTableRows& rows = CommandTable();
  for (std::size_t i = 0; i < kBuiltinRows; ++i) {
    if (rows[i].matchName == matchName) return static_cast<int>(i);
  }
  return -1;
}

bool SetHandler(std::string_view matchName, CommandHandler handler) {
  const int row = FindRow(matchName);
  if (row < 0) return false;
  CommandTable()[static_cast<std::size_t>(row)].handler = handler;
  return true;
}

bool AddExternalRow(std::uint16_t number, std::uint8_t level, std::string_view displayName,
                    std::string_view matchName, CommandHandler handler) {
  CommandTableRows& rows = CommandTable();
  for (std::size_t i = kBuiltinRows; i < kBuiltinRows + kExternalRows; ++i) {
    if (rows[i].arg != kEndOfTable) continue;
    rows[i] = CommandRecord{number, kExternalGroup, level, kArgAny, handler,
                            std::string(displayName), terminal::LowerCase(matchName)};
    return true;
  }
  return false;
}

void SetExternalGroup(std::string_view displayName, std::string_view matchName) {
  CommandGroups()[kExternalGroup] = {std::string(displayName), terminal::LowerCase(matchName)};
}

}  // namespace kvix::parser
