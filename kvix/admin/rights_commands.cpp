// kvix/admin/rights_commands.cpp: the rights questions (administer implies
// read, write and comment; no write means no comment either) and the flag
// switches by name.
#include "kvix/admin/rights_commands.h"

#include <string>

#include "common/conference_store.h"
#include "common/user_store.h"
#include "kvix/admin/flag_editors.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/dialogues.h"
#include "kvix/parser/line_editor.h"
#include "kvix/parser/user_flag_names.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "platform/console/cp437_literal.h"

namespace kvix::admin {

using namespace platform::cp437_literals;

namespace {

// The commands here change two kinds of access: a user's rights in a conference, and on/off flags
// in the session user's record. A rights change first checks that the session user may administer
// the conference, reads the target's present rights, lets AskRights turn the answers into a new
// byte, and stores it through the conference store. Flag changes are made in the session's user
// record in memory and are marked there for saving.
constexpr std::uint8_t kAllButCreator = common::kRightRead | common::kRightWrite | common::kRightComment |
                                        common::kRightAdminister;

// The session user's level comes from the record in memory, which is the copy edited during the
// session; other users are read from the store.
std::uint8_t LevelOf(std::uint16_t user) {
  const board::CurrentUserState& me = board::CurrentUser();
  if (user == me.number) return me.user.record.Level;
  return common::LoadUser(user, common::kRecordOnly, board::Board().system.record.GitCapacity).record.Level;
}

// Returns the new rights byte, with each question given the present state of its bit. For a user
// with read, write and comment, the answers no, yes, no leave read alone: the comment question is
// not put once write is refused.
std::uint8_t AskRights(std::uint8_t present) {
  auto ask = [](const char* question, std::uint8_t rights, std::uint8_t bit) {
    return parser::YesNo(question, (rights & bit) ? 1 : 0, 1) != 0;
  };
  if (ask("Administrera", present, common::kRightAdminister)) return kAllButCreator;
  // The administer bit is cleared because the question above was answered no; otherwise a former
  // administrator would keep it. The creator bit can never come out of this function.
  std::uint8_t rights = static_cast<std::uint8_t>(present & ~(common::kRightAdminister | common::kRightCreator));
  auto set = [&](std::uint8_t bit, bool on) {
    rights = static_cast<std::uint8_t>(on ? rights | bit : rights & ~bit);
  };
  set(common::kRightRead, ask("Läsa        "_cp437, rights, common::kRightRead));
  // Write is settled before comment, since comment is meaningful only together with it. Answering
  // no clears both, even if comment was set before.
  if (ask("Skriva      ", rights, common::kRightWrite)) {
    set(common::kRightWrite, true);
    set(common::kRightComment, ask("Kommentera  ", rights, common::kRightComment));
  } else {
    set(common::kRightWrite | common::kRightComment, false);
  }
  return rights;
}

}  // namespace

void ChangeRightsCommand(std::uint16_t) {
  // Both start at -1 to mean not given. A missing user ends the command, while a missing
  // conference stands for the current one.
  int user = -1;
  int chosen = -1;
  if (!parser::getArg("uC", {&user, &chosen}) || user < 0) return;
  board::SessionTables& t = board::Tables();
  const std::uint16_t conference = chosen < 0 ? t.currentConf : static_cast<std::uint16_t>(chosen);
  // Number 0 is not accepted as a conference, whether it was chosen or is the current one.
  if (conference == 0) return;
  board::CurrentUserState& me = board::CurrentUser();
  common::ConferenceStore& confs = board::BoardConferences();
  if (!(confs.GetRights(me.number, me.user.record.Level, conference, true) & common::kRightAdminister)) {
    terminal::OutErrPrintf("%s", "Du har inte rätt att administrera mötet.\n"_cp437);
    return;
  }
  const auto who = static_cast<std::uint16_t>(user);
  terminal::OutPrintf("Ändra rättigheter för %s i möte %s.\n\n"_cp437, text::NameOf(who, 0, true, "").c_str(),
                      text::ConfNameOf(me.number, conference, 0, false).c_str());
  // The target's own level is used here, not that of the session user, who was checked above.
  const std::uint8_t present = confs.GetRights(who, LevelOf(who), conference, false);
  if (present & common::kRightCreator) {
    terminal::OutErrPrintf("%s", "Du kan inte ändra rättigheter för skaparen.\n"_cp437);
  } else {
    const std::uint8_t rights = AskRights(present);
    // The current conference is already held in memory, so the change is made in that copy and
    // saved from it. Loading a second copy would leave the session working with the old rights
    // list.
    if (conference == t.currentConf) {
      confs.ucChangeRights(who, rights, t.current);
      confs.ucSaveConf(conference, t.current, false);
    } else {
      common::ConferenceRecord record;
      if (confs.LoadConf(conference, record, common::kConfRightsList) != 0) return;
      confs.ucChangeRights(who, rights, record);
      confs.ucSaveConf(conference, record, true);
    }
  }
  // Changing one's own rights must refresh the cached entry, or the session would go on with the
  // old rights.
  if (who == me.number) {
    t.rights[conference] = board::kRightsUnknown;
    t.rights[conference] = confs.GetRights(me.number, me.user.record.Level, conference, false);
  }
}

void SetUserFlagCommand(std::uint16_t on) {
  std::string& arg = board::Program().argBuffer;
  if (arg.empty()) {
    parser::Getln(arg, board::kArgBufferLimit, "cpr", {std::string_view("Flagga: ")});
    if (arg.empty()) return;
  }
  // The lookup yields a place in the order the flags are listed, which kUserFlagOrder translates
  // to the flag's bit number. The range check must stand before that indexing.
  const int position = parser::getObj(arg, parser::kObjUserFlag, parser::kLookupInteractive);
  if (position < 0 || position >= static_cast<int>(common::kUserFlagCount)) return;
  const unsigned bit = parser::kUserFlagOrder[static_cast<std::size_t>(position)];
  common::User& u = board::CurrentUser().user;
  const auto flag = static_cast<common::UserFlag>(bit);
  // Read before the change, since the closing remark compares the old state with the requested
  // one: switching on a flag that was on adds that it already was.
  const bool was = common::HasUserFlag(u.record, flag);
  common::SetUserFlag(u.record, flag, on != 0);
  terminal::OutPrintf("%s %sslagen.", parser::kUserFlagNames[bit].longName, on != 0 ? "på"_cp437 : "av");
  if (was == (on != 0)) terminal::OutStr(" Det var den innan också."_cp437);
  terminal::OutNewline();
  u.UserDirty |= common::kUserChanged;
}

void EditOwnFlagsCommand(std::uint16_t) { EditUserFlags(board::CurrentUser().user); }

}  // namespace kvix::admin
