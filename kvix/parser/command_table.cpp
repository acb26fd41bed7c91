// kvix/parser/command_table.cpp
#include "kvix/parser/command_table.h"

#include "kvix/terminal/char_tables.h"

namespace kvix::parser {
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
    {1, 7, 2, 3, "Avprioritera (m\x94te)", "avprioritera"},  // 6 (conference membership)
    {0, 2, 3, 3, "(Bli) anonym", "anonym"},  // 7 (listings and status)
    {0, 7, 2, 3, "(Bli) medlem (i m\x94te)", "medlem"},  // 8 (conference membership)
    {2, 7, 3, 0, "B\x94rja (om med nytt namn)", "b\x94rja"},  // 9 (session commands)
    {0, 7, 4, 0, "Debug", "debug"},  // 10 (listings and status)
    {0, 1, 1, 2, "Endast (l\x84sa senaste)", "endast"},  // 11 (reading order)
    {5, 7, 3, 3, "(File-) request", "request"},  // 12 (netmail and writing)
    {0, 1, 1, 3, "Filtrera (bort texter fr\x86n)", "filtrera"},  // 13 (selection and search)
    {2, 5, 3, 3, "Flytta (text)", "flytta"},  // 14 (receivers, moving, deleting)
    {0, 7, 1, 3, "G\x86 (till m\x94te)", "g\x86"},  // 15 (navigation)
    {0, 1, 1, 0, "(G\x86 till) n\x84sta m\x94te", "n\x84sta m\x94te"},  // 16 (navigation)
    {0, 0, 1, 0, "Hj\x84lp", "hj\x84lp"},  // 17 (listings and status)
    {0, 1, 1, 3, "Hoppa \x94ver (kommentarsgren)", "hoppa \x94ver"},  // 18 (reading order)
    {1, 1, 1, 3, "Hoppa (\x94ver kommentars-) tr\x84""d", "hoppa tr\x84""d"},  // 19 (reading order)
    {2, 2, 3, 2, "Kommentera (text)", "kommentera"},  // 20 (netmail and writing)
    {0, 3, 1, 3, "Lista anv\x84ndare", "lista anv\x84ndare"},  // 21 (session commands)
    {2, 3, 1, 3, "Lista echom\x94ten", "lista echom\x94ten"},  // 22 (navigation)
    {0, 3, 1, 3, "Lista flaggor", "lista flaggor"},  // 23 (session commands)
    {1, 3, 1, 0, "(Lisa inloggade) sedan sist", "sedan sist"},  // 24 (session commands)
    {0, 0, 1, 3, "Lista kommandon", "lista kommandon"},  // 25 (command lists)
    {1, 3, 1, 3, "Lista (kommentars-) gren", "lista gren"},  // 26 (reading order)
    {0, 3, 1, 3, "Lista (kommentars-) tr\x84""d", "lista tr\x84""d"},  // 27 (reading order)
    {1, 3, 1, 3, "Lista lokala (-m\x94ten)", "lista lokala"},  // 28 (navigation)
    {0, 3, 1, 3, "Lista l\x84sare", "lista l\x84sare"},  // 29 (listings and status)
    {0, 3, 3, 3, "Lista markerade (texter)", "lista markerade"},  // 30 (marks and notes)
    {0, 3, 1, 3, "Lista medlemmar", "lista medlemmar"},  // 31 (listings and status)
    {0, 3, 1, 3, "Lista m\x94ten", "lista m\x94ten"},  // 32 (navigation)
    {0, 3, 1, 3, "Lista nyheter", "lista nyheter"},  // 33 (navigation)
    {1, 3, 1, 3, "Lista ol\x84sta (texter)", "lista ol\x84sta"},  // 34 (selection and search)
    {0, 3, 1, 3, "Lista privilegier", "lista privilegier"},  // 35 (session commands)
    {0, 3, 1, 3, "Lista r\x84ttigheter (i m\x94te)", "lista r\x84ttigheter"},  // 36 (listings and status)
    {0, 3, 1, 3, "Lista senast (inloggade anv\x84ndare)", "lista senast"},  // 37 (session commands)
    {0, 3, 1, 0, "Lista systemflaggor", "lista systemflaggor"},  // 38 (session commands)
    {3, 3, 1, 3, "Lista s\x94kta (texter)", "lista s\x94kta"},  // 39 (selection and search)
    {0, 3, 1, 3, "Lista texter", "lista texter"},  // 40 (selection and search)
    {2, 3, 1, 3, "Lista valda (texter)", "lista valda"},  // 41 (selection and search)
    {0, 3, 1, 3, "Lista \x84renden", "lista \x84renden"},  // 42 (selection and search)
    {0, 7, 1, 0, "Logga (ut)", "logga"},  // 43 (session commands)
    {9, 1, 1, 3, "(L\x84sa) alla (ol\x84sta texter)", "alla"},  // 44 (reading order)
    {8, 1, 1, 2, "(L\x84sa) hela (texten)", "hela"},  // 45 (reading order)
    {3, 1, 1, 0, "(L\x84sa) n\x84sta kommentar", "n\x84sta kommentar"},  // 46 (reading order)
    {11, 1, 3, 0, "(L\x84sa) n\x84sta markerade", "n\x84sta markerade"},  // 47 (reading order)
    {10, 1, 1, 0, "(L\x84sa) n\x84sta s\x94kta", "n\x84sta s\x94kta"},  // 48 (reading order)
    {2, 1, 1, 0, "(L\x84sa) n\x84sta text", "n\x84sta text"},  // 49 (reading order)
    {7, 1, 1, 0, "(L\x84sa) n\x84sta valda", "n\x84sta valda"},  // 50 (reading order)
    {0, 1, 1, 2, "L\x84sa (text)", "l\x84sa"},  // 51 (reading order)
    {1, 1, 1, 0, "(L\x84sa texten) igen", "igen"},  // 52 (reading order)
    {0, 7, 3, 2, "Markera (text)", "markera"},  // 53 (marks and notes)
    {0, 1, 2, 3, "(Markera text som) ol\x84st", "ol\x84st"},  // 54 (reading order)
    {0, 7, 2, 3, "Prioritera (m\x94te)", "prioritera"},  // 55 (conference membership)
    {0, 6, 9, 3, "Radera anv\x84ndare", "radera anv\x84ndare"},  // 56 (user lifecycle)
    {0, 4, 2, 0, "Radera lapp", "radera lapp"},  // 57 (presentations and notes)
    {0, 5, 3, 3, "Radera m\x94te", "radera m\x94te"},  // 58 (conference membership)
    {0, 4, 2, 0, "Radera presentation", "radera presentation"},  // 59 (presentations and notes)
    {5, 5, 3, 3, "Radera text", "radera text"},  // 60 (receivers, moving, deleting)
    {0, 7, 10, 2, "Reexportera (text)", "reexportera"},  // 61 (listings and status)
    {0, 7, 1, 0, "Ropa (p\x86 Sysop)", "ropa"},  // 62 (yell and chat)
    {0, 3, 1, 3, "(Se) status (f\x94r)", "status"},  // 63 (listings and status)
    {0, 7, 1, 0, "Texts\x94k", "texts\x94k"},  // 64 (selection and search)
    {0, 3, 1, 0, "(Se) tiden", "tiden"},  // 65 (session commands)
    {4, 7, 10, 0, "Shutdown", "shutdown"},  // 66 (session commands)
    {0, 6, 9, 3, "Skapa anv\x84ndare", "skapa anv\x84ndare"},  // 67 (user lifecycle)
    {0, 5, 3, 3, "Skapa m\x94te", "skapa m\x94te"},  // 68 (conference membership)
    {1, 2, 1, 3, "(Skriva) brev (till)", "brev"},  // 69 (netmail and writing)
    {0, 2, 3, 3, "(Skriva) inl\x84gg", "inl\x84gg"},  // 70 (netmail and writing)
    {0, 2, 3, 3, "Skriva (inl\x84gg)", "skriva"},  // 71 (netmail and writing)
    {4, 2, 3, 3, "(Skriva) n\x84tbrev (till)", "n\x84tbrev"},  // 72 (netmail and writing)
    {3, 2, 3, 2, "(Skriva) personligt (svar)", "personligt"},  // 73 (netmail and writing)
    {1, 7, 1, 0, "Sluta", "sluta"},  // 74 (session commands)
    {0, 4, 2, 3, "Sl\x86 av (flagga)", "sl\x86 av"},  // 75 (rights and flags)
    {2, 4, 2, 3, "Sl\x86 p\x86 (flagga)", "sl\x86 p\x86"},  // 76 (rights and flags)
    {0, 7, 10, 3, "Spara (text till fil)", "spara"},  // 77 (quoting and copies)
    {4, 5, 3, 3, "Subtrahera (mottagare)", "subtrahera"},  // 78 (receivers, moving, deleting)
    {0, 3, 1, 0, "Sysinfo", "sysinfo"},  // 79 (listings and status)
    {1, 7, 10, 3, "Utskrift (av text till skrivare)", "utskrift"},  // 80 (quoting and copies)
    {0, 7, 2, 3, "Uttr\x84""da (ur m\x94te)", "uttr\x84""da"},  // 81 (conference membership)
    {0, 3, 1, 0, "Var (\x84r jag)", "var"},  // 82 (navigation)
    {1, 3, 1, 0, "Version", "version"},  // 83 (session commands)
    {0, 7, 1, 0, "(Visa) bulletin", "bulletin"},  // 84 (listings and status)
    {0, 0, 1, 3, "(Visa) meny (\x94ver kommandon)", "meny"},  // 85 (command lists)
    {0, 1, 3, 3, "V\x84lj (texter)", "v\x84lj"},  // 86 (selection and search)
    {5, 1, 1, 0, "\x8Fterse f\x94rsta (texten i tr\x84""det)", "\x86terse f\x94rsta"},  // 87 (reading order)
    {2, 1, 1, 3, "\x8Fterse (kommentars-) gren", "\x86terse gren"},  // 88 (reading order)
    {4, 1, 1, 0, "\x8Fterse kommenterade (texten)", "\x86terse kommenterade"},  // 89 (reading order)
    {0, 1, 1, 3, "\x8Fterse lapp (f\x94r anv\x84ndare)", "\x86terse lapp"},  // 90 (marks and notes)
    {0, 1, 3, 3, "\x8Fterse markerade (texter)", "\x86terse markerade"},  // 91 (marks and notes)
    {0, 1, 1, 3, "\x8Fterse presentation (f\x94r anv\x84ndare)", "\x86terse presentation"},  // 92 (marks and notes)
    {3, 1, 1, 3, "\x8Fterse (kommentars-) tr\x84""d", "\x86terse tr\x84""d"},  // 93 (reading order)
    {6, 1, 1, 0, "\x8Fterse senaste (originaltext)", "\x86terse senaste"},  // 94 (reading order)
    {0, 6, 9, 3, "\x8Endra anv\x84ndare", "\x84ndra anv\x84ndare"},  // 95 (user lifecycle)
    {1, 6, 10, 3, "\x8Endra defaultanv\x84ndare", "\x84ndra defaultanv\x84ndare"},  // 96 (user lifecycle)
    {0, 4, 2, 0, "\x8Endra flaggor", "\x84ndra flaggor"},  // 97 (rights and flags)
    {0, 4, 2, 0, "\x8Endra lapp", "\x84ndra lapp"},  // 98 (presentations and notes)
    {0, 4, 3, 0, "\x8Endra l\x94senord", "\x84ndra l\x94senord"},  // 99 (passwords)
    {0, 4, 3, 0, "\x8Endra namn", "\x84ndra namn"},  // 100 (user lifecycle)
    {0, 5, 3, 3, "\x8Endra m\x94te", "\x84ndra m\x94te"},  // 101 (conference settings)
    {0, 6, 3, 0, "\x8Endra personuppgifter", "\x84ndra personuppgifter"},  // 102 (user settings)
    {0, 4, 2, 0, "\x8Endra presentation", "\x84ndra presentation"},  // 103 (presentations and notes)
    {0, 5, 3, 3, "\x8Endra r\x84ttigheter", "\x84ndra r\x84ttigheter"},  // 104 (rights and flags)
    {0, 7, 9, 0, "\x8Endra systemflaggor", "\x84ndra systemflaggor"},  // 105 (user settings)
    {0, 4, 2, 3, "\x8Endra terminal (-inst\x84llningar)", "\x84ndra terminal"},  // 106 (terminal settings)
};

constexpr const char* kFixedGroups[8][2] = {
    {"(Kommandon f\x94r att f\x86) hj\x84lp", "hj\x84lp"},
    {"(Kommandon f\x94r att) l\x84sa (texter)", "l\x84sa"},
    {"(Kommandon f\x94r att) skriva (texter)", "skriva"},
    {"(Kommandon f\x94r att f\x86) information", "information"},
    {"(Kommandon f\x94r att \x84ndra) inst\x84llningar", "inst\x84llningar"},
    {"(Kommandon f\x94r att administrera) m\x94ten", "m\x94ten"},
    {"(Kommandon f\x94r att administrera) anv\x84ndare", "anv\x84ndare"},
    {"\x99vriga (kommandon)", "\x94vriga"},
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
