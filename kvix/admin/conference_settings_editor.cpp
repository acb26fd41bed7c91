// kvix/admin/conference_settings_editor.cpp: the conference settings menu,
// its sub-dialogues, the defaults of a new conference or mailbox, the export
// list editor and "Ändra möte". Values that can pass 32767 (the text limit,
// up to the GIT capacity) are shown and read unsigned.
#include "kvix/admin/conference_settings_editor.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>

#include "common/conference_store.h"
#include "common/fido_setup.h"
#include "common/system_record.h"
#include "kvix/admin/name_questions.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/dialogues.h"
#include "kvix/parser/line_editor.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/terminal/output.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "kvix/text/std_message.h"
#include "platform/console/cp437_literal.h"
#include "platform/time/clock.h"

namespace kvix::admin {

using namespace platform::cp437_literals;

namespace {

namespace term = kvix::terminal;

constexpr int kMenuSlot = term::kSlotPrompt;
constexpr int kValueSlot = term::kSlotValue;
constexpr int kNoAdministerRight = 9;
constexpr std::uint8_t kNewConfDirty = 0x79;  // record and both lists, both lists to the end
constexpr std::size_t kEchoTagInput = 64;
// Serves both as the width of the selection bitset and as the cap on the links looked at, so a
// link index that passes the cap check is a valid bit.
constexpr std::size_t kMaxExports = 32;
constexpr unsigned kLongestLife = 365;
constexpr int kExportSecondColumn = 40;  // 0-based: the second entry of a line starts at column 41
constexpr char kFidoSetupFile[] = "dat/fido.dat";

// Indexed by ConfType, so the order is part of the record format. The two echo types must stay
// last: callers who may not choose them are offered just the first two entries.
constexpr std::array<const char*, 4> kTypeNames{"Lokalt", "Anonymt", "ECHO", "Int. ECHO"};
constexpr std::array<const char*, 3> kCharsetNames{"ASCII", "IBM", "ISO Latin"};

struct RightsName {
  std::uint8_t value;
  const char* name;
};
// The order here decides only the order of the choices. The stored byte is the value beside the
// name, so positions have to be translated in both directions and never saved.
const std::array<RightsName, 5> kRightsNames{{
    {common::kRightsOpen, "Öppet"_cp437},
    {common::kRightsClosed, "Slutet"},
    {common::kRightsReadOnly, "Skrivskyddat"},
    {common::kRightsNoComments, "Kommentarsskyddat"},
    {common::kRightsReadProtected, "Lässkyddat"_cp437},
}};

common::UserRecord& Me() { return board::CurrentUser().user.record; }
common::SystemRecord& System() { return board::Board().system.record; }

// Relies on the numbering of the types: everything from kConfEcho upwards counts as an echo. A new
// local type would have to be numbered below it.
bool IsEchoType(std::uint8_t type) { return type >= common::kConfEcho; }

// Decides whether the menu shows the echo items. All three parts are needed: the caller's
// privilege, an echo type in the record as it stands now, and at least one own address in the
// system record.
bool EchoCondition(const common::ConferenceRecord& r) {
  return common::HasPrivilege(Me(), common::Privilege::kCreateEcho) && IsEchoType(r.ConfType) &&
         System().AkaCount != 0;
}

const char* RightsNameOf(std::uint8_t value) {
  for (const RightsName& r : kRightsNames)
    if (r.value == value) return r.name;
  return "### Error ###";
}

// The links the export list may name; none for a mailbox, without own
// addresses, or when the FidoNet set-up cannot be read (then the list is
// left as it is).
std::vector<common::FidoLink> LoadLinks(std::uint16_t number) {
  if (number < common::kFirstConference || System().AkaCount == 0) return {};
  std::ifstream in(kFidoSetupFile, std::ios::binary);
  if (!in) return {};
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const common::FidoDecodeResult r = common::DecodeFidoSetup(std::as_bytes(std::span(bytes.data(), bytes.size())));
  return r.setup ? r.setup->links : std::vector<common::FidoLink>{};
}

// The index comes from a stored record, so it is held to the last slot of the array before use.
// The bound is the array's size and not AkaCount.
const common::AkaAddress& OwnAddress(const common::ConferenceRecord& r) {
  return System().Aka[std::min<std::size_t>(r.AkaIndex, common::kMaxAkas - 1)];
}

// The tag is edited in place and asked for again until it is not empty, so an echo conference does
// not leave this question without one.
void AskEchoTag(common::ConferenceRecord& r) {
  do {
    parser::Getln(r.EchoTag, kEchoTagInput, "pr", {std::string_view("Echonamn: ")});
  } while (r.EchoTag.empty());
}

// Prints one menu line. The position counts from 1 and must be the item's place in the ConfMenu
// list, since MenuLoop takes the number typed by the user back to the item by that same place.
void ShowItem(ConfItem item, int position, const common::ConferenceRecord& r, std::uint16_t number,
              const std::string& name) {
  const auto n = position;
  switch (item) {
    case ConfItem::kName:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Mötesnamn        : ~%s #%hd~\n"_cp437, n, name.c_str(),
                        static_cast<short>(number));
      break;
    case ConfItem::kCreator:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Skapare          : ~%s~\n", n,
                        text::NameOf(r.Creator, 0, false, "").c_str());
      break;
    // Link 0 means that there is none and is shown as "Ingen"; any other number is looked up in
    // the name table.
    case ConfItem::kCommentLink: {
      const std::string link = r.CommentLink == 0 ? std::string("Ingen") : board::Board().names.Name(r.CommentLink);
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Kommentarslänk   : ~%s~\n"_cp437, n, link.c_str());
      break;
    }
    case ConfItem::kType:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Mötestyp         : ~%s~\n"_cp437, n,
                        r.ConfType < kTypeNames.size() ? kTypeNames[r.ConfType] : "?");
      break;
    case ConfItem::kEchoTag:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Echonamn         : ~%s~\n", n, r.EchoTag.c_str());
      break;
    // The point is printed only when it is not 0, as in 2:201/5 against 2:201/5.3. The line is
    // therefore put together in pieces, with the colours set by hand and the menu colour restored
    // at the end.
    case ConfItem::kAka: {
      const common::AkaAddress& a = OwnAddress(r);
      term::SetColour(kMenuSlot);
      term::OutPrintf(" %2d) AKA              : ", n);
      term::SetColour(kValueSlot);
      term::OutPrintf("%u:%u/%u", a.zone, a.net, a.node);
      if (a.point != 0) term::OutPrintf(".%u", a.point);
      term::OutNewline();
      term::SetColour(kMenuSlot);
      break;
    }
    case ConfItem::kOrigin:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Origin           : ~%s~\n", n,
                        System().Origins[std::min<std::size_t>(r.OriginIndex, common::kOriginCount - 1)].c_str());
      break;
    case ConfItem::kCharset:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Teckenset        : ~%s~\n", n,
                        r.ConfCharset < kCharsetNames.size() ? kCharsetNames[r.ConfCharset] : "?");
      break;
    // This flag is stored the other way round from how it is shown: a set bit switches the
    // conversion off, so it reads "Nej". The two flags below it read "Ja" when set.
    case ConfItem::kNo7Bit:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Konv. 7-bit tkn  : ~%s~\n", n,
                        (r.ConfFlags & common::kConfNo7BitConversion) ? "Nej" : "Ja");
      break;
    case ConfItem::kStripTearLine:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Strippa tearline : ~%s~\n", n,
                        (r.ConfFlags & common::kConfStripTearLines) ? "Ja" : "Nej");
      break;
    case ConfItem::kSotEot:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Skapa SOT/EOT    : ~%s~\n", n,
                        (r.ConfFlags & common::kConfSotEotLines) ? "Ja" : "Nej");
      break;
    case ConfItem::kExportList:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Exportlista (~%d~)\n", n, r.ExportCount);
      break;
    case ConfItem::kLevel:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Användarnivå     : ~%u~\n"_cp437, n, unsigned{r.MinLevel});
      break;
    case ConfItem::kMaxTexts:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Antal texter     : ~%u~\n", n, unsigned{r.MaxTexts});
      break;
    case ConfItem::kTextLife:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Livslängd texter : ~%u~\n"_cp437, n, unsigned{r.TextLifeDays});
      break;
    case ConfItem::kConfLife:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) Livslängd möte   : ~%u~\n"_cp437, n, unsigned{r.ConfLifeDays});
      break;
    case ConfItem::kDefaultRights:
      term::OutHiPrintf(kMenuSlot, kValueSlot, " %2d) FOOO             : ~%s~\n", n, RightsNameOf(r.DefaultRights));
      break;
  }
}

// Asks until the reply names a user. The suggested text is fetched anew in each round, so after an
// empty or unknown name the present creator is offered again; accepting that name leaves the
// record untouched.
void EditCreator(common::ConferenceRecord& r) {
  while (true) {
    std::string reply = text::NameOf(r.Creator, 0, false, "");
    parser::Getln(reply, common::kMaxNameLength, "pr", {std::string_view("Skapare  : ")});
    if (reply.empty()) continue;
    const int user = parser::getObj(reply, parser::kObjUser, parser::kLookupInteractive);
    if (user <= 0) {
      term::OutNewline();
      continue;
    }
    const auto creator = static_cast<std::uint16_t>(user);
    if (creator == r.Creator) return;
    r.Creator = creator;
    // The creator's rights come from being the creator: no entry of his own.
    if (r.RightsList) board::BoardConferences().ucChangeRights(creator, r.DefaultRights, r);
    return;
  }
}

// An empty reply removes the link. A name that is not found, or the conference's own name, brings
// the question back, so a conference cannot be linked to itself. A link whose target is no longer
// in use is suggested as empty text.
void EditCommentLink(common::ConferenceRecord& r, std::uint16_t number) {
  while (true) {
    std::string reply =
        r.CommentLink != 0 && board::Board().names.IsInUse(r.CommentLink) ? board::Board().names.Name(r.CommentLink) : "";
    parser::Getln(reply, common::kMaxNameLength, "pr", {"Kommentarslänk: "_cp437});
    if (reply.empty()) {
      r.CommentLink = 0;
      return;
    }
    const int found = parser::getObj(reply, parser::kObjConference, parser::kLookupInteractive);
    if (found < 0 || found == number) continue;
    r.CommentLink = static_cast<std::uint16_t>(found);
    return;
  }
}

void EditType(common::ConferenceRecord& r) {
  // A conference that already is an echo keeps all four choices even for a caller without the echo
  // privilege. With only two on offer its type 2 would be out of range, and the suggested choice
  // would fall back to 0, "Lokalt".
  const bool echoOffered = common::HasPrivilege(Me(), common::Privilege::kCreateEcho) || IsEchoType(r.ConfType);
  const std::size_t offered = echoOffered ? 4 : 2;
  const int current = r.ConfType < offered ? r.ConfType : 0;
  r.ConfType = static_cast<std::uint8_t>(parser::ChooseItem(std::span(kTypeNames.data(), offered), current, "###"));
  // Leaving the echo types clears the tag, the tear line and SOT/EOT flags, the origin and the
  // export list. Their menu items disappear with the type, so old values would otherwise stay in
  // the record where the user could not see them.
  if (!IsEchoType(r.ConfType)) {
    r.EchoTag.clear();
    r.ConfFlags = static_cast<std::uint8_t>(r.ConfFlags & ~(common::kConfStripTearLines | common::kConfSotEotLines));
    r.OriginIndex = 0;
    r.ExportCount = 0;
    r.ExportList.fill(0);
  } else {
    AskEchoTag(r);
  }
}

void EditAka(common::ConferenceRecord& r) {
  const common::SystemRecord& s = System();
  const unsigned count = std::min<unsigned>(s.AkaCount, common::kMaxAkas);
  if (count == 0) return;
  for (unsigned i = 0; i < count; ++i)
    term::OutPrintf("%3u) %u:%u/%u.%u\n", i + 1, s.Aka[i].zone, s.Aka[i].net, s.Aka[i].node, s.Aka[i].point);
  term::OutNewline();
  // The record counts addresses from 0 and the user from 1. With three addresses and a stored
  // index of 5 the suggestion is min(6, 3) = 3. The reply is clamped once more before it is used
  // as an array index.
  const unsigned chosen = parser::EditInt(std::min<unsigned>(r.AkaIndex + 1u, count), 1, count, "AKA : ");
  const unsigned index = std::clamp(chosen, 1u, count) - 1;
  // The export list holds systems of the old address's zone.
  if (s.Aka[index].zone != OwnAddress(r).zone) {
    r.ExportCount = 0;
    r.ExportList.fill(0);
  }
  r.AkaIndex = static_cast<std::uint8_t>(index);
}

void EditOrigin(common::ConferenceRecord& r) {
  const common::SystemRecord& s = System();
  bool any = false;
  // Empty slots are skipped but not renumbered. With only the first and fourth slots filled the
  // list shows 1 and 4, so the number typed is always the slot index plus one.
  for (std::size_t i = 0; i < common::kOriginCount; ++i) {
    if (s.Origins[i].empty()) continue;
    term::OutPrintf("%3zu) %s\n", i + 1, s.Origins[i].c_str());
    any = true;
  }
  if (!any) {
    term::OutErrPrintf("%s", "Inga originrader definierade, kör SETUP.EXE.\n\n"_cp437);
    // MenuLoop clears the screen as soon as this returns, so without the pause the message would
    // be gone before it could be read.
    term::ProcessOutput().PagePause();
    r.OriginIndex = 0;
    return;
  }
  term::OutNewline();
  while (true) {
    const int chosen = parser::AskNumber("Origin (%d): ", r.OriginIndex + 1);
    // A negative reply leaves the question with the origin unchanged; a number outside the slots
    // asks again.
    if (chosen < 0) return;
    if (chosen >= 1 && chosen <= static_cast<int>(common::kOriginCount)) {
      r.OriginIndex = static_cast<std::uint8_t>(chosen - 1);
      return;
    }
  }
}

void EditDefaultRights(common::ConferenceRecord& r) {
  std::array<const char*, kRightsNames.size()> names{};
  // Stays 0, the first name in the table, when the record holds a value that the table does not
  // know.
  int current = 0;
  for (std::size_t i = 0; i < kRightsNames.size(); ++i) {
    names[i] = kRightsNames[i].name;
    if (kRightsNames[i].value == r.DefaultRights) current = static_cast<int>(i);
  }
  const std::uint8_t chosen = kRightsNames[static_cast<std::size_t>(parser::ChooseItem(names, current, "Mötestyp "_cp437))].value;
  if (chosen == r.DefaultRights) return;
  r.DefaultRights = chosen;
  // An entry equal to the new default says nothing more than the default does, so it is dropped.
  // If the default goes from open to closed, a user's own "closed" entry disappears while a "read
  // only" entry stays. RightsCount must follow the length of the list.
  if (r.RightsList) {
    std::erase_if(*r.RightsList, [&](const common::RightsEntry& e) { return e.rights == chosen; });
    r.RightsCount = static_cast<std::uint16_t>(r.RightsList->size());
  }
  // The list needs its own dirty bit here, since EditConfSettings adds just the one for the
  // record.
  r.ConfDirty |= common::kConfRecordChanged | common::kConfRightsListChanged;
}

// Works on a set of link indexes and writes the record's list only when the user leaves the loop.
// Only links in the zone of the conference's own address are shown, each with a star when chosen.
void EditExportList(const std::vector<common::FidoLink>& links, common::ConferenceRecord& r, const std::string& name) {
  const std::size_t linkCount = std::min(links.size(), kMaxExports);
  std::bitset<kMaxExports> chosen;
  // Takes over the present list, leaving out indexes beyond the links at hand and links with zone
  // 0, which count as unused. Such entries are therefore gone from the list when it is written
  // back.
  for (std::size_t i = 0; i < r.ExportCount && i < r.ExportList.size(); ++i) {
    const std::uint8_t link = r.ExportList[i];
    if (link < linkCount && links[link].address.zone != 0) chosen.set(link);
  }
  const std::uint16_t zone = OwnAddress(r).zone;
  while (true) {
    term::ClearScreen();
    term::OutPrintf("Exportlista för %s\n"_cp437, name.c_str());
    // Translates the numbers on the screen into link indexes. If links 0 and 3 are in the zone
    // they are shown as 1 and 2, and the reply 2 flips link 3.
    std::vector<std::size_t> shown;
    int column = 0;
    for (std::size_t i = 0; i < linkCount; ++i) {
      const common::FidoAddress& a = links[i].address;
      if (a.zone == 0 || a.zone != zone) continue;
      shown.push_back(i);
      // Odd entries start a line and even ones fill its second half. The column sums what was
      // printed: "  1) * 2:201/5" takes 14 places, so 26 blanks follow to reach 40. A longer entry
      // still gets one blank after it.
      if (shown.size() % 2 == 1) {
        if (shown.size() > 1) term::OutNewline();
        column = 0;
      } else {
        term::OutRepeat(std::max(1, kExportSecondColumn - column), ' ');
      }
      term::SetColour(term::kSlotColumn1);
      column += term::OutPrintf("%3zu) ", shown.size());
      term::SetColour(15);
      column += term::OutPrintf("%s", chosen.test(i) ? "*" : " ");
      term::SetColour(16);
      column += term::OutPrintf(" %d:%d/%d", a.zone, a.net, a.node);
      if (a.point != 0) column += term::OutPrintf(".%d", a.point);
    }
    term::SetColour(term::kSlotNormal);
    term::OutNewline();
    term::OutNewline();
    const int reply = parser::AskNumber("Välj 1-%d : "_cp437, static_cast<int>(shown.size()));
    if (reply < 0) break;
    if (reply == 0 || static_cast<std::size_t>(reply) > shown.size()) continue;
    chosen.flip(shown[static_cast<std::size_t>(reply - 1)]);
  }
  // The list is written anew from the set, packed from the front and in rising link order,
  // whatever order it had before. The unused tail is zero and the count is the number of chosen
  // links.
  r.ExportList.fill(0);
  std::uint16_t count = 0;
  for (std::size_t i = 0; i < kMaxExports; ++i)
    if (chosen.test(i)) r.ExportList[count++] = static_cast<std::uint8_t>(i);
  r.ExportCount = count;
}

// Shows the menu and edits the record and the name in memory until the reply is negative. Nothing
// is saved here; EditConfSettings stores both after the loop has ended.
void MenuLoop(common::ConferenceRecord& r, std::uint16_t number, std::string& name,
              const std::vector<common::FidoLink>& links) {
  while (true) {
    // The items are worked out again in each round because an edit can change them: going from
    // local to echo brings in the tag, address, origin and export items. The same list serves the
    // display and the choice, so the numbers agree.
    const std::vector<ConfItem> items = ConfMenu(r, number);
    term::ClearScreen();
    term::SetColour(term::kSlotNormal);
    term::OutPrintf("%s", "Mötesinställningar"_cp437);
    if (number < common::kFirstConference) {
      term::OutPrintf(" för %s\n"_cp437, text::NameOf(r.Creator, 0, false, "").c_str());
    } else {
      term::OutNewline();
    }
    term::OutNewline();
    for (std::size_t i = 0; i < items.size(); ++i) ShowItem(items[i], static_cast<int>(i + 1), r, number, name);
    term::SetColour(term::kSlotNormal);
    term::OutNewline();
    const int choice = parser::AskNumber("Välj 1-%d : "_cp437, static_cast<int>(items.size()));
    if (choice < 0) break;
    term::SetColour(term::kSlotNormal);
    if (choice < 1 || choice > static_cast<int>(items.size())) continue;
    term::OutNewline();
    switch (items[static_cast<std::size_t>(choice - 1)]) {
      case ConfItem::kName: {
        // AskName works on a copy, so a name that is refused or given up leaves the current one as
        // it was.
        std::string reply = name;
        if (AskName(false, number, reply) == 0) name = reply;
        break;
      }
      case ConfItem::kCreator: EditCreator(r); break;
      case ConfItem::kCommentLink: EditCommentLink(r, number); break;
      case ConfItem::kType: EditType(r); break;
      case ConfItem::kEchoTag: AskEchoTag(r); break;
      case ConfItem::kAka: EditAka(r); break;
      case ConfItem::kOrigin: EditOrigin(r); break;
      case ConfItem::kCharset: {
        // An unknown value in the record suggests entry 1, "IBM", which is also what a new
        // conference starts with.
        const int current = r.ConfCharset < kCharsetNames.size() ? r.ConfCharset : 1;
        r.ConfCharset = static_cast<std::uint8_t>(parser::ChooseItem(kCharsetNames, current, "Teckenset "));
        break;
      }
      // The yes/no items ask no question: choosing one flips its bit, and the next round of the
      // loop shows the new state.
      case ConfItem::kNo7Bit: r.ConfFlags ^= common::kConfNo7BitConversion; break;
      case ConfItem::kStripTearLine: r.ConfFlags ^= common::kConfStripTearLines; break;
      case ConfItem::kSotEot: r.ConfFlags ^= common::kConfSotEotLines; break;
      case ConfItem::kExportList: EditExportList(links, r, name); break;
      case ConfItem::kLevel:
        r.MinLevel = static_cast<std::uint8_t>(parser::EditInt(r.MinLevel, 1, 10, "Användarnivå: "_cp437));
        break;
      case ConfItem::kMaxTexts:
        // The upper limit is the capacity of the GIT. Lifetimes, below, may run from 0 to 365
        // days.
        r.MaxTexts = static_cast<std::uint16_t>(parser::EditInt(r.MaxTexts, 0, System().GitCapacity, "Antal texter: "));
        break;
      case ConfItem::kTextLife:
        r.TextLifeDays = static_cast<std::uint16_t>(parser::EditInt(r.TextLifeDays, 0, kLongestLife, "Livslängd texter: "_cp437));
        break;
      case ConfItem::kConfLife:
        r.ConfLifeDays = static_cast<std::uint16_t>(parser::EditInt(r.ConfLifeDays, 0, kLongestLife, "Livslängd möte: "_cp437));
        break;
      case ConfItem::kDefaultRights: EditDefaultRights(r); break;
    }
  }
  term::SetColour(term::kSlotNormal);
}

}  // namespace

// The list is both what the user sees and what the user may change, as MenuLoop can reach nothing
// outside it. For a local conference, levels below 9 get six items, level 9 gets nine and level 10
// gets ten; an echo adds seven when EchoCondition holds. A mailbox has two items, or five from
// level 9.
std::vector<ConfItem> ConfMenu(const common::ConferenceRecord& r, std::uint16_t number) {
  using enum ConfItem;
  const int level = Me().Level;
  std::vector<ConfItem> items;
  if (number < common::kFirstConference) {
    if (level >= 9) items.push_back(kDefaultRights);
    items.insert(items.end(), {kNo7Bit, kLevel});
    if (level >= 9) items.insert(items.end(), {kMaxTexts, kTextLife});
    return items;
  }
  const bool echo = EchoCondition(r);
  items.push_back(kName);
  if (level == 10) items.push_back(kCreator);
  items.insert(items.end(), {kDefaultRights, kCommentLink, kType});
  if (echo) items.insert(items.end(), {kEchoTag, kAka, kOrigin, kStripTearLine, kSotEot, kCharset});
  items.insert(items.end(), {kNo7Bit, kLevel});
  if (level >= 9) items.insert(items.end(), {kMaxTexts, kTextLife, kConfLife});
  if (echo) items.push_back(kExportList);
  return items;
}

// Fills in the record of a new conference or mailbox without saving it. The number decides which:
// below kFirstConference it is a user's mailbox, which is set up without questions. A conference
// asks for name and type, and -1 means that no name was settled, with the record already reset by
// then.
int InitNewConf(std::uint16_t number, common::ConferenceRecord& r, std::string& name) {
  r = common::ConferenceRecord{};
  r.Created = platform::NowSeconds();
  r.ConfCharset = 1;
  if (number >= common::kFirstConference) {
    if (AskName(false, number, name) != 0) return -1;
    term::OutNewline();
    r.Creator = board::CurrentUser().number;
    r.TextLifeDays = 7;
    r.ConfLifeDays = 30;
    r.MinLevel = 1;
    r.MaxTexts = 100;
    r.DefaultRights = common::kRightsOpen;
    // EchoCondition cannot be used here because it also looks at the type, which is only now being
    // chosen. The remaining two conditions decide whether four types are offered or two.
    const bool echo = common::HasPrivilege(Me(), common::Privilege::kCreateEcho) && System().AkaCount != 0;
    r.ConfType = static_cast<std::uint8_t>(parser::ChooseItem(std::span(kTypeNames.data(), echo ? 4 : 2), 0, ""));
    term::OutNewline();
    if (IsEchoType(r.ConfType)) {
      AskEchoTag(r);
      term::OutNewline();
      r.AkaIndex = 0;
      // An international echo starts out as plain ASCII with the 7-bit conversion switched off.
      // Both can be changed in the menu that follows.
      if (r.ConfType == common::kConfIntEcho) {
        r.ConfFlags |= common::kConfNo7BitConversion;
        r.ConfCharset = 0;
      }
    }
  } else {
    // A mailbox has the number of its owner, so that number is the creator as well, and the owner
    // is entered as a member at once.
    r.Creator = number;
    r.TextLifeDays = 7;
    r.ConfLifeDays = 0;
    r.MinLevel = 1;
    r.MaxTexts = 10;
    r.DefaultRights = common::kRightsReadProtected;
    common::SetMemberBit(r, number, true);
  }
  // A new record needs both lists present though empty; a list without a value is treated
  // elsewhere as one that is not loaded. The dirty bits then have the lists written together with
  // the record.
  r.TextList.emplace();
  r.RightsList.emplace();
  r.ConfDirty = kNewConfDirty;
  return 0;
}

// Runs the whole edit and saves the result. It returns -1 only when a new conference gets no name,
// and then nothing has been stored. A new mailbox is saved with its defaults and skips the menu.
int EditConfSettings(bool isNew, std::uint16_t number, common::ConferenceRecord& r, std::string name) {
  if (isNew) {
    if (InitNewConf(number, r, name) != 0) return -1;
    if (number < common::kFirstConference) {
      board::BoardConferences().ucSaveConf(number, r, true);
      return 0;
    }
  }
  // Remembered before the menu so that a change away from echo is noticed too. Going from "ECHO"
  // to "Lokalt" leaves a local type in the record, yet the tosser's areas still have to be
  // rebuilt.
  const std::uint8_t oldType = r.ConfType;
  MenuLoop(r, number, name, LoadLinks(number));
  if (IsEchoType(oldType) || IsEchoType(r.ConfType)) System().SysFlags |= common::kSysRebuildAreas;
  board::SessionTables& t = board::Tables();
  // The session tables keep a short form of the settings and must follow each edit. The 7-bit mark
  // is added when the "no conversion" flag is clear. The rights are set to unknown because a new
  // creator, level or default may have changed them.
  t.kind[number] = static_cast<std::uint8_t>(r.ConfType + ((r.ConfFlags & common::kConfNo7BitConversion) ? 0 : board::kKind7Bit));
  t.rights[number] = board::kRightsUnknown;
  r.ConfDirty |= common::kConfRecordChanged;
  // The name goes into the table only now, after the menu. For a new conference this is also what
  // takes the number, since FreeConferenceNumber looks for names that are free.
  board::Board().names.SetName(number, name);
  // The current conference is written too but keeps its lists: the tosser and
  // the setup program see the new settings without waiting for the session.
  board::BoardConferences().ucSaveConf(number, r, isNew || number != t.currentConf);
  return 0;
}

void ChangeConfCommand(std::uint16_t) {
  int chosen = -1;
  if (!parser::getArg("A", {&chosen})) return;
  board::SessionTables& t = board::Tables();
  // With no conference named, chosen is still -1 and the command applies to the current one.
  const std::uint16_t number = chosen < 0 ? t.currentConf : static_cast<std::uint16_t>(chosen);
  if (number == 0) return;
  // The right to administer is checked before anything is loaded or shown, as the menu does not
  // check it again.
  const std::uint8_t rights =
      board::BoardConferences().GetRights(board::CurrentUser().number, Me().Level, number, true);
  if (!(rights & common::kRightAdminister)) {
    text::StdMessage(kNoAdministerRight, true);
    return;
  }
  // The menu edits a copy, so the session's own record stays whole while questions are being
  // asked. Another conference is loaded with its rights list, which changes of creator and default
  // rights may alter; if the loading fails the command ends without a message.
  common::ConferenceRecord copy;
  if (number == t.currentConf) {
    copy = t.current;
  } else if (board::BoardConferences().LoadConf(number, copy, common::kConfRightsList) != 0) {
    return;
  }
  EditConfSettings(false, number, copy, board::Board().names.Name(number));
  // Brings the session's record in line with what was just saved. Without it the session would go
  // on with the old settings, and a later save of the current conference could write them back
  // over the new ones.
  if (number == t.currentConf) t.current = copy;
}

}  // namespace kvix::admin
