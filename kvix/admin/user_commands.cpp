// kvix/admin/user_commands.cpp: deleting users, changing one's own name and
// the user settings menu; a user who is logged in is never deleted, and
// only the highest level edits a user of its own level or above.
#include "kvix/admin/user_commands.h"

#include <string>

#include "common/name_table.h"
#include "common/system_record.h"
#include "common/user_store.h"
#include "kvix/admin/flag_editors.h"
#include "kvix/admin/name_questions.h"
#include "kvix/admin/password.h"
#include "kvix/admin/personal_data.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_log.h"
#include "kvix/board/current_user.h"
#include "kvix/parser/dialogues.h"
#include "kvix/parser/line_editor.h"
#include "kvix/parser/line_input.h"
#include "kvix/parser/object_lookup.h"
#include "kvix/terminal/process_output.h"
#include "kvix/terminal/terminal_settings_dialogue.h"
#include "kvix/text/display_name.h"
#include "kvix/text/format.h"
#include "kvix/text/std_message.h"
#include "platform/console/cp437_literal.h"

namespace kvix::admin {

using namespace platform::cp437_literals;

namespace {

namespace term = kvix::terminal;

// User administration runs through a menu and a few direct commands. EditUser picks the record to
// work on, either the session's own in memory or a loaded copy, then alternates between drawing
// the menu and running the chosen item until a negative answer ends it. A loaded copy is saved on
// the way out, whereas the session's own is only marked as changed. Names live in the board's name
// table and not in the user record, so renaming and deleting work there.
constexpr int kNoRightToEditUser = 8;
constexpr int kOperatorLevel = 9;
constexpr int kHighestLevel = 10;

std::uint8_t SessionLevel() { return board::CurrentUser().user.record.Level; }
std::uint16_t GitCapacity() { return board::Board().system.record.GitCapacity; }

// Draws the whole page from the record as it stands, so calling it after each item shows the new
// values.
void ShowUserMenu(std::uint16_t number, const common::UserRecord& r) {
  term::ClearScreen();
  term::OutStr("Användarinställningar\n\n"_cp437);
  const int lo = term::kSlotPrompt, hi = term::kSlotValue;
  term::OutHiPrintf(lo, hi, " 1) Användarnamn          : ~%s~\n    Riktigt namn          : ~%s\n"_cp437,
                    board::Board().names.Name(number).c_str(), r.RealName.c_str());
  term::OutHiPrintf(lo, hi, " 2) Adress                : ~%s\n", r.Address1.c_str());
  // Empty address lines are skipped, so the page has no gaps between the address and the telephone
  // number.
  for (const std::string* line : {&r.Address2, &r.Address3}) {
    if (line->empty()) continue;
    // The labels are 28 columns wide including the colon and space, which puts these lines under
    // the first address line.
    term::AdvanceBlank(28);
    term::OutHiPrintf(lo, hi, "~%s\n", line->c_str());
  }
  term::OutHiPrintf(lo, hi, "    Telefon               : ~%s\n", r.Phone.c_str());
  term::SetColour(lo);
  term::OutStr(" 3) Födelsedatum          : "_cp437);
  term::SetColour(hi);
  // A zero first byte means no birthday, and the field stays blank. Otherwise two digits each are
  // printed: 75, 3, 9 gives 750309.
  if (r.Birthday[0] != 0)
    term::OutPrintf("%02hd%02hd%02hd", static_cast<short>(r.Birthday[0]), static_cast<short>(r.Birthday[1]),
                    static_cast<short>(r.Birthday[2]));
  term::OutNewline();
  term::OutHiPrintf(lo, hi, " 4) Privnivå              : ~%hd~\n"_cp437, static_cast<short>(r.Level));
  term::OutHiPrintf(lo, hi, " 5) Livslängd             : ~%hd~ dagar\n"_cp437, static_cast<short>(r.LifeDays));
  term::OutHiPrintf(lo, hi, "%s", " 6) Lösenord\n 7) Terminalinställningar\n 8) Flaggor\n 9) Privilegier\n\n"_cp437);
}

// The two names are kept apart: AskName is told to save the user name itself, while the real name
// goes into the record and is saved with it.
void AskNameAndRealName(std::uint16_t number, common::User& user) {
  std::string name = board::Board().names.Name(number);
  AskName(/*save=*/true, number, name);
  std::string& real = user.record.RealName;
  while (true) {
    std::string reply = real;
    parser::Getln(reply, common::kMaxNameLength, "prv", {std::string_view("Riktigt namn: "), parser::kNameClass});
    // An empty answer asks again, with the old name put back as the text to edit, so this dialogue
    // never stores an empty real name.
    if (reply.empty()) continue;
    real = reply;
    return;
  }
}


// One menu item; false when it failed (the menu then pauses before it returns).
bool RunItem(int item, std::uint16_t number, common::User& user, bool isDefault, bool isCurrent) {
  common::UserRecord& r = user.record;
  switch (item) {
    case 1:
      // The default user has no name, address or password to edit; items 1, 2 and 6 do nothing for
      // it and still count as successful, so the menu does not pause.
      if (!isDefault) AskNameAndRealName(number, user);
      return true;
    case 2:
      if (!isDefault) EditPersonalData(user, /*withBirthday=*/false);
      return true;
    case 3: return AskBirthday(r.Birthday, "Ange födelsedatum med ÅÅMMDD.\n\n"_cp437);
    case 4:
      // Nobody can change his own level, not even at the highest one. The bounds 1 to 10 also keep
      // the value within the byte it is stored in.
      if (!isCurrent) r.Level = static_cast<std::uint8_t>(parser::EditInt(r.Level, 1, 10, "Privnivå : "_cp437));
      return true;
    case 5:
      term::OutStr("Ange livslängd i antal dagar.  Om 0 anges så raderas aldrig användaren.\n\n"_cp437);
      r.LifeDays = static_cast<std::uint16_t>(parser::EditInt(r.LifeDays, 0, 365, "Livslängd : "_cp437));
      return true;
    case 6:
      if (isDefault) return true;
      // The old password is asked for only when users change their own; an operator editing
      // somebody else is not asked for it.
      return admin::ChangePassword(r.Password, number, /*askOld=*/isCurrent);
    case 7: EditTerminal(number, user, isCurrent); return true;
    case 8: EditUserFlags(user); return true;
    case 9: EditPrivileges(number, user); return true;
    default: return true;
  }
}

}  // namespace

void EditTerminal(std::uint16_t number, common::User& user, bool isCurrent) {
  common::UserRecord& r = user.record;
  // The dialogue works on a separate set of settings, and the five fields are copied back into the
  // record when it returns. A setting added to the structure must be copied both ways.
  term::TerminalSettings settings{r.TermType, r.ScreenLines, r.Charset, r.TermFlags, r.IdleMinutes};
  parser::LineInput input;
  // User number 0 gets a fixed title here in place of a name lookup.
  const std::string name = number == 0 ? "Default user" : text::NameOf(number, 0, false, "");
  term::EditTerminalSettings(term::ProcessOutput(), input, {name, settings, user.UserDirty, isCurrent});
  r.TermType = settings.TermType;
  r.ScreenLines = settings.ScreenLines;
  r.Charset = settings.Charset;
  r.TermFlags = settings.TermFlags;
  r.IdleMinutes = settings.IdleMinutes;
}

// Deletion replaces the name in the table by its erased form and lowers the user count; the record
// loaded here is only read, for its level.
void DeleteUser(std::uint16_t user) {
  common::User target = common::LoadUser(user, common::kRecordOnly, GitCapacity());
  if (user == board::CurrentUser().number) {
    term::OutErrPrintf("Du kan inte radera en användare som är inloggad.\n"_cp437);
    return;
  }
  // An equal level is enough to delete: level 9 may delete another 9 but not a 10. Editing below
  // is stricter.
  if (SessionLevel() < target.record.Level) {
    term::OutErrPrintf("Du har inte rätt att radera användaren.\n"_cp437);
    return;
  }
  const std::string shown = text::NameOf(user, 0, true, "");
  if (parser::YesNo(text::Format("Vill du verkligen radera användare %s?"_cp437, shown.c_str()), 0, 1) == 0) return;
  term::OutPrintf("\nAnvändare %s raderad.\n"_cp437, shown.c_str());
  // The name is fetched before SetName replaces it, since both the log line and the erased form
  // are made from it.
  const std::string name = board::Board().names.Name(user);
  board::Log(board::kLogUser, "User %s erased\r\n", name.c_str());
  board::Board().names.SetName(user, common::ErasedName(name));
  common::SystemRecord& system = board::Board().system.record;
  // The guard keeps the count from passing below zero.
  if (system.UserCount > 0) --system.UserCount;
}

void ChangeOwnName() {
  const common::SystemRecord& system = board::Board().system.record;
  // Either condition opens the command: the system setting that allows renaming, or a level of at
  // least 9.
  if ((system.SysFlags & common::kSysAllowRename) == 0 && SessionLevel() < kOperatorLevel) {
    term::OutErrPrintf("Du har inte rätt att ändra namn.\n"_cp437);
    return;
  }
  const std::uint16_t me = board::CurrentUser().number;
  std::string name = board::Board().names.Name(me);
  AskName(/*save=*/true, me, name);
}

void EditUser(bool defaultUser, std::optional<std::uint16_t> target) {
  board::CurrentUserState& current = board::CurrentUser();
  const std::uint16_t number = defaultUser ? common::kDefaultUser : target.value_or(current.number);
  // The default user is never treated as the session's own, so it is always loaded and saved as a
  // separate record.
  const bool isCurrent = !defaultUser && number == current.number;
  common::User loaded;
  if (!isCurrent) {
    loaded = common::LoadUser(number, common::kRecordOnly, GitCapacity());
    // Equal levels are refused below the top: 9 may edit an 8 but not a 9, while 10 may edit
    // another 10. One's own record skips this test.
    if (SessionLevel() <= loaded.record.Level && SessionLevel() != kHighestLevel) {
      text::StdMessage(kNoRightToEditUser, true);
      return;
    }
  }
  // Bound to the session's record for one's own settings, so changes take effect there directly;
  // otherwise to the loaded copy, which nobody sees until it is saved.
  common::User& user = isCurrent ? current.user : loaded;
  while (true) {
    ShowUserMenu(number, user.record);
    int choice = -1;
    // A number outside 1 to 9 only repeats the question, without redrawing the page.
    while (true) {
      choice = parser::AskNumber("Välj 1-9 : "_cp437, 0);
      if (choice < 0) {
        term::SetColour(term::kSlotNormal);
        if (!isCurrent) common::SaveUser(number, user, /*release=*/true);
        return;
      }
      // Set for any number typed, before it is known whether the item changes anything. Leaving at
      // once adds no mark.
      user.UserDirty |= common::kUserChanged;
      term::OutNewline();
      term::SetColour(term::kSlotNormal);
      if (choice >= 1 && choice <= 9) break;
    }
    const bool ok = RunItem(choice, number, user, defaultUser, isCurrent);
    term::OutNewline();
    // The next turn clears the screen, so without the pause a failed item's message would vanish
    // unread.
    if (!ok) term::ProcessOutput().PagePause();
  }
}

}  // namespace kvix::admin
