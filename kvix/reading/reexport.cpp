// "reexportera": a text written here that was sent already is sent again by
// the next export scan: its sent attribute is cleared and the export marks of
// its receiver conferences go back to the start of their lists (the scan
// passes over texts still marked sent). What holds in it is stated in
// reexport.h.
#include "kvix/reading/reexport.h"

#include <vector>

#include "common/conference_store.h"
#include "common/lock_files.h"
#include "common/text_store.h"
#include "kvix/board/board_store.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

constexpr std::uint16_t kFidoSent = 0x0008;
constexpr std::uint16_t kNoExportMark = 0xFFFF;

void ResetExportMark(std::uint16_t conference) {
  board::SessionTables& t = board::Tables();
  if (conference == t.currentConf) {
    t.current.ExportMark = kNoExportMark;
    t.current.ConfDirty |= common::kConfRecordChanged;
    board::BoardConferences().ucSaveConf(conference, t.current, false);
    return;
  }
  common::ConferenceRecord c;
  if (board::BoardConferences().LoadConf(conference, c, common::kConfRecord) != 0) return;
  c.ExportMark = kNoExportMark;
  c.ConfDirty |= common::kConfRecordChanged;
  board::BoardConferences().ucSaveConf(conference, c, true);
}

}  // namespace

void Reexport(std::uint16_t text) {
  common::TextHeader h;
  std::vector<std::uint16_t> receivers;
  common::TextStore& texts = board::BoardTexts();
  if (!texts.mGetHeader(text, h, common::kTextHeader | common::kTextReceivers, &receivers)) return;
  if (h.TextFlags & common::kTextImported) {
    terminal::OutErrPrintf("%s", "Du kan inte reexportera en importerad text.\n");
    return;
  }
  terminal::OutStr("Texten ");
  if (!(h.FidoAttr & kFidoSent)) {
    terminal::OutStr("redan markerad för export.\n"_cp437);
    return;
  }
  common::MarkDirty();
  for (std::uint16_t entry : receivers) ResetExportMark(common::ReceiverNumber(entry));
  h.FidoAttr &= static_cast<std::uint16_t>(~kFidoSent);
  texts.PutHeader(text, h);
  terminal::OutStr("markerad för export.\n"_cp437);
}

void ReexportCommand(std::uint16_t) {
  const int index = parser::ReadTextNumber(false, board::Program().argBuffer);
  if (index >= 0) Reexport(static_cast<std::uint16_t>(index));
}

}  // namespace kvix::reading
