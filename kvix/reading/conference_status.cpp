// kvix/reading/conference_status.cpp: the status of a conference.
#include "kvix/reading/conference_status.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/conference_record.h"
#include "common/conference_store.h"
#include "common/fido_setup.h"
#include "common/rights_list.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/session_tables.h"
#include "kvix/board/session_view.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/reading/conference_people.h"
#include "kvix/reading/short_address.h"
#include "kvix/terminal/char_tables.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/date_text.h"
#include "kvix/text/display_name.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;
using terminal::kSlotHighlight;
using terminal::kSlotNormal;

constexpr char kFidoSetupFile[] = "dat/fido.dat";

const char* YesNoText(bool yes) { return yes ? "Ja" : "Nej"; }

// The links of "dat/fido.dat"; none when the file is missing or unreadable.
std::vector<common::FidoLink> Links() {
  // The file is read anew at each call, so a changed setup shows in the next status without a new
  // session.
  std::ifstream in(kFidoSetupFile, std::ios::binary);
  if (!in) return {};
  const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  const common::FidoDecodeResult r =
      common::DecodeFidoSetup(std::as_bytes(std::span(bytes.data(), bytes.size())));
  // A file that does not decode gives an empty list as well. ShowExportList then reports every
  // entry of a conference's export list as invalid instead of failing.
  return r.setup ? r.setup->links : std::vector<common::FidoLink>{};
}

// The export list holds positions in the link table, not addresses, so each entry is looked up
// there. ShortAddress gets the address shown before it, and can leave out what the two have in
// common.
void ShowExportList(const common::ConferenceRecord& c) {
  terminal::OutStr("Skickas vidare till : ");
  const std::vector<common::FidoLink> links = Links();
  std::optional<ListedAddress> previous;
  // ExportCount comes from the stored record, so the array size bounds the loop too; a count
  // larger than the array reads nothing beyond it.
  for (std::size_t i = 0; i < c.ExportCount && i < c.ExportList.size(); ++i) {
    const std::uint8_t system = c.ExportList[i];
    // With three links the entries 0 to 2 are valid and 3 gives the message. The loop goes on
    // after it, and `previous` stays as it was, so the next address is still shortened against the
    // last one the user saw.
    if (system >= links.size()) {
      terminal::OutStr("\n%%% Invalid system in DistrList.\n");
      continue;
    }
    const common::FidoAddress& a = links[system].address;
    const ListedAddress listed{a.zone, a.net, a.node, a.point};
    terminal::SetColour(kSlotHighlight);
    terminal::OutStr(ShortAddress(listed, previous) + " ");
    previous = listed;
  }
  terminal::SetColour(kSlotNormal);
  terminal::OutStr("\n\n");
}

void ShowEchoLines(const common::ConferenceRecord& c) {
  const common::SystemRecord& s = board::Board().system.record;
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Echonamn            : ~%s\n", c.EchoTag.c_str());
  // Origin, address and character set are stored as indices into tables that can be shorter than
  // the index. One out of range shows an empty text, or for the address a default one, rather than
  // reading past the table.
  const std::string origin = c.OriginIndex < s.Origins.size() ? s.Origins[c.OriginIndex] : std::string();
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Origin              : ~%s\n", origin.c_str());
  const common::AkaAddress aka = c.AkaIndex < s.Aka.size() ? s.Aka[c.AkaIndex] : common::AkaAddress{};
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Aka                 : ~%u:%u/%u", unsigned{aka.zone},
                        unsigned{aka.net}, unsigned{aka.node});
  // Point 0 is left out, as is usual for such addresses: zone 1, net 2, node 3 shows as 1:2/3, and
  // with point 4 as 1:2/3.4.
  if (aka.point != 0) terminal::OutPrintf(".%u", unsigned{aka.point});
  terminal::OutNewline();
  const char* charset = c.ConfCharset < terminal::kCharsetNames.size() ? terminal::kCharsetNames[c.ConfCharset] : "";
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Teckenset           : ~%s\n", charset);
  // This flag is stored the other way round: a set bit means no conversion and shows "Nej". The
  // two flags below are shown as they are stored.
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Konvertera 7-bit    : ~%s\n",
                        YesNoText(!(c.ConfFlags & common::kConfNo7BitConversion)));
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Strippa tearline    : ~%s\n",
                        YesNoText(c.ConfFlags & common::kConfStripTearLines));
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Skapa SOT/EOT-rader : ~%s\n",
                        YesNoText(c.ConfFlags & common::kConfSotEotLines));
  ShowExportList(c);
}

void ShowCountLines(std::uint16_t conference, const common::ConferenceRecord& c) {
  const board::BoardData& b = board::Board();
  const std::uint16_t me = board::CurrentUser().number;
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Livslängd möte      : ~%u\n"_cp437, unsigned{c.ConfLifeDays});
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Livslängd texter    : ~%u\n"_cp437, unsigned{c.TextLifeDays});
  // Conferences and users share the name table, and a link may point to a conference that is no
  // longer in use. Such a link is left out, just like 0, which stands for no link.
  if (c.CommentLink != 0 && b.names.IsInUse(c.CommentLink))
    terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Kommentarslänk      : ~%s\n"_cp437,
                          text::ConfNameOf(me, c.CommentLink, 0, false).c_str());
  const board::CurrentUserState& who = board::CurrentUser();
  // The rights are those of the user who looks, at his present level. They decide only whether he
  // sees how many texts there are; the limit and the level below are shown to everyone.
  const std::uint8_t rights =
      board::BoardConferences().GetRights(who.number, who.user.record.Level, conference, false);
  if (rights & common::kRightRead)
    terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Antal texter i mötet: ~%u\n"_cp437, unsigned{c.ConfTexts});
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Max antal texter    : ~%u\n", unsigned{c.MaxTexts});
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Användarnivå        : ~%d~\n\n"_cp437, c.MinLevel);
}

}  // namespace

void ShowConferenceStatus(std::uint16_t conference) {
  // The record is loaded here even for the current conference, and without its lists. ListRights
  // at the end therefore finds its own record with the rights list, and is given only the number.
  common::ConferenceRecord c;
  if (board::BoardConferences().LoadConf(conference, c, common::kConfRecord) != 0) return;
  const std::uint16_t me = board::CurrentUser().number;
  terminal::OutStr("Status för "_cp437);
  terminal::OutStr(text::ConfNameOf(me, conference, 0, false));
  // A local conference is the ordinary case and gets no type after its name.
  if (c.ConfType != common::kConfLocal)
    terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, " (~%s~)", ConfTypeName(c.ConfType));
  terminal::OutPrintf(" #%u", unsigned{conference});
  const std::string created = text::DateTimeText(c.Created, false);
  terminal::OutPrintf("\n\nMötet skapat %s av %s\n"_cp437, created.c_str(), text::NameOf(c.Creator, 0, false, "").c_str());
  terminal::OutPrintf("Senaste skrivna text %s\n\n", text::DateTimeText(c.LastText, false).c_str());
  // The comparison relies on the order of the type values: kConfEcho and all above it get the echo
  // block. That block has its own line about 7-bit conversion, so the line is printed once in
  // either branch.
  if (c.ConfType >= common::kConfEcho)
    ShowEchoLines(c);
  else
    terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Konvertera 7-bit    : ~%s\n",
                          YesNoText(!(c.ConfFlags & common::kConfNo7BitConversion)));
  // The echo block does not look at the abort flag itself. The test has to come before ListRights,
  // which prints its heading, the creator and the default rights even when the output is already
  // aborted.
  if (terminal::ProcessOutput().State().outputAborted) return;
  ShowCountLines(conference, c);
  ListRights(conference);
}

}  // namespace kvix::reading
