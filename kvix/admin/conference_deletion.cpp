// kvix/admin/conference_deletion.cpp: "Radera möte": the creator's check and
// question, the user's own membership, the system record's references, the
// texts that had nowhere else to live, and the renaming that keeps the
// number taken.
#include "kvix/admin/conference_deletion.h"

#include <string>
#include <vector>

#include "common/conference_store.h"
#include "common/system_file.h"
#include "common/text_store.h"
#include "kvix/admin/text_deletion.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_log.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/dialogues.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/reading/membership.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "platform/console/cp437_literal.h"

namespace kvix::admin {

using namespace platform::cp437_literals;

namespace {

// The texts whose only receiver is `conference`; they would be left in no
// live conference, so they are deleted as their author could delete them.
void DeleteTextsLivingOnlyIn(std::uint16_t conference) {
  common::ConferenceRecord record;
  const board::SessionTables& t = board::Tables();
  std::vector<std::uint16_t> texts;
  if (conference == t.currentConf && t.current.TextList) {
    texts = *t.current.TextList;
  } else if (board::BoardConferences().LoadConf(conference, record, common::kConfTextList) == 0 && record.TextList) {
    texts = *record.TextList;
  }
  const board::BoardData& b = board::Board();
  for (const std::uint16_t index : texts) {
    if (index >= b.system.record.TextCount || b.system.git.GitNumber(index).deleted) continue;
    common::TextHeader header;
    std::vector<std::uint16_t> receivers;
    if (!board::BoardTexts().mGetHeader(index, header, common::kTextHeader | common::kTextReceivers, &receivers))
      continue;
    bool elsewhere = false;
    for (const std::uint16_t entry : receivers) elsewhere |= common::ReceiverNumber(entry) != conference;
    if (!elsewhere) DeleteText(receivers, header, index);
  }
}

// The record is marked erased as the maintenance run would mark it: the
// store check finds a name in parentheses over a live record wrong, and no
// text can be added to it meanwhile. Lists and settings stay as they are.
void MarkErased(std::uint16_t conference) {
  board::SessionTables& t = board::Tables();
  common::ConferenceRecord loaded;
  const bool current = conference == t.currentConf;
  if (!current && board::BoardConferences().LoadConf(conference, loaded, common::kConfRecord) != 0) return;
  common::ConferenceRecord& record = current ? t.current : loaded;
  record.ConfFlags |= common::kConfErased;
  record.ConfDirty |= common::kConfRecordChanged;
  board::BoardConferences().ucSaveConf(conference, record, !current);
}

void ForgetInSystemRecord(std::uint16_t conference) {
  common::SystemRecord& s = board::Board().system.record;
  for (std::uint16_t& entry : s.AutoConfs)
    if (entry == conference) entry = 0;
  for (std::uint16_t* field : {&s.PresentationConf, &s.SpecialConf, &s.NoteConf, &s.DupeConf})
    if (*field == conference) *field = 0;
}

}  // namespace

void DeleteConfCommand(std::uint16_t) {
  int chosen = -1;
  if (!parser::getArg("c", {&chosen}) || chosen < 0) return;
  const auto conference = static_cast<std::uint16_t>(chosen);
  board::CurrentUserState& me = board::CurrentUser();
  const std::uint8_t rights =
      board::BoardConferences().GetRights(me.number, me.user.record.Level, conference, true);
  if (!(rights & common::kRightCreator)) {
    terminal::OutErrPrintf("%s", "Du har inte rätt att radera mötet.\n"_cp437);
    return;
  }
  const std::string numbered = text::ConfNameOf(me.number, conference, 0, true);
  const std::string question = std::string("Vill du verkligen radera möte "_cp437) + numbered + "?";
  if (parser::YesNo(question, 0, 1) == 0) return;
  const std::string name = board::Board().names.Name(conference);
  terminal::OutPrintf("\nMöte %s raderat.\n"_cp437, numbered.c_str());
  board::Log(board::kLogUser, "Conference %s erased\r\n", name.c_str());
  // The obligatory settings go first, so the creator's own leaving is not
  // refused for an obligatory conference that is being deleted.
  ForgetInSystemRecord(conference);
  if (me.user.memberList && common::FindMember(me.user, conference)) reading::LeaveConf(conference);
  DeleteTextsLivingOnlyIn(conference);
  board::Board().names.SetName(conference, common::ErasedName(name));
  MarkErased(conference);
  common::SystemRecord& system = board::Board().system.record;
  if (system.ConfCount > 0) --system.ConfCount;
  // The tosser's area list numbers conferences up to TopConf; whatever the
  // type, the list is built anew so no area keeps pointing here.
  system.SysFlags |= common::kSysRebuildAreas;
  common::SaveSystem(system, nullptr);
  board::Tables().rights[conference] = board::kRightsUnknown;
  if (conference == board::Tables().currentConf) {
    terminal::OutLine("Du kan inte befinna dig i ett raderat möte, går till brevlådan.\n"_cp437);
    reading::GoToConf(me.number, false);
  }
}

}  // namespace kvix::admin
