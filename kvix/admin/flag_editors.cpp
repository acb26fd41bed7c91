// kvix/admin/flag_editors.cpp: the flag, privilege and system flag menus,
// in the order they are shown; a choice above the editing user's level
// changes nothing.
#include "kvix/admin/flag_editors.h"

#include <array>
#include <cassert>
#include <string_view>

#include "common/system_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/parser/dialogues.h"
#include "kvix/parser/user_flag_names.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "platform/console/cp437_literal.h"

namespace kvix::admin {

using namespace platform::cp437_literals;

namespace {

namespace term = kvix::terminal;

// Lets a user change on/off settings held as bits in a record. EditUserFlags asks about one flag
// after another, while EditPrivileges and EditSystemFlags share NumberedMenu and give it one
// function that draws the lines and one that flips an entry. A chosen position selects a table
// entry, and the entry supplies the bit, so menu order is independent of bit order. After each
// choice the loop draws again from the record, which is how the new state becomes visible.
struct PrivilegeEntry {
  unsigned bit;
  int level;
  std::string_view name;
};

// In the order the menu shows them.
constexpr std::array<PrivilegeEntry, 7> kPrivilegeMenu{{
    {1, 9, "Rätt att ropa på Sysop"_cp437},
    {6, 9, "Rätt att skapa lokala möten"_cp437},
    {0, 9, "Rätt att skapa echomöte"_cp437},
    {2, 10, "Rätt att störa Sysop"_cp437},
    {3, 9, "Rätt att skriva nätbrev"_cp437},
    {4, 9, "Rätt att skriva crash mail"_cp437},
    {5, 9, "Rätt att göra file request / file attach"_cp437},
}};

// These are masks rather than bit numbers; the name and required level of each come from the
// shared flag table through SystemFlag.
constexpr std::array<std::uint16_t, 9> kSystemFlagMenu{
    common::kSysUseBreak,    common::kSysExtraSafety, common::kSysFileSafety,
    common::kSysPrivLocked,  common::kSysKeyboardLocked, common::kSysClosed,
    common::kSysSnoop,       common::kSysAllowCommandLineLogin, common::kSysAllowRename,
};

// A flag added to the menu must also be in kSysFlagTable. The assertion stops on a missing one,
// and where assertions are compiled out the first table entry is returned.
const common::SysFlagInfo& SystemFlag(std::uint16_t bit) {
  for (const common::SysFlagInfo& info : common::kSysFlagTable)
    if (info.bit == bit) return info;
  assert(false && "every menu flag is in the system flag table");
  return common::kSysFlagTable[0];
}

// This is the level of the session's user, not of the user being edited.
int EditorLevel() { return board::CurrentUser().user.record.Level; }

void ShowMenuLine(int index, bool on, std::string_view name) {
  term::OutHiPrintf(term::kSlotHighlight, term::kSlotNormal, "%2hd)", static_cast<short>(index));
  // "Ja " is padded to the width of "Nej" to keep the names aligned. The name is copied into a
  // string because %s needs a terminating zero, which a string_view does not promise.
  term::OutHiPrintf(term::kSlotHighlight, term::kSlotNormal, " %s  ~%s\n", on ? "Ja " : "Nej",
                    std::string(name).c_str());
}

// The menu loop both numbered editors share: shows, asks, and hands the
// chosen 0-based entry on until the reply is empty.
template <typename Show, typename Toggle>
void NumberedMenu(int count, Show show, Toggle toggle) {
  while (true) {
    term::ClearScreen();
    show();
    term::OutNewline();
    const int choice = parser::AskNumber("Välj 1-%d : "_cp437, count);
    if (choice < 0) return;
    // Zero or a number above the count only redraws the menu. With seven entries, reply 3 calls
    // toggle(2), which for privileges is the entry with bit 0.
    if (choice >= 1 && choice <= count) toggle(choice - 1);
  }
}

}  // namespace

void EditUserFlags(common::User& user) {
  for (unsigned bit : parser::kUserFlagOrder) {
    // The abort state is tested before each question, so an abort leaves the remaining flags as
    // they were.
    if (term::ProcessOutput().State().outputAborted) break;
    const auto flag = static_cast<common::UserFlag>(bit);
    const int on = parser::YesNo(parser::kUserFlagNames[bit].longName,
                                 common::HasUserFlag(user.record, flag) ? 1 : 0, 0);
    common::SetUserFlag(user.record, flag, on != 0);
  }
  // The mark is set even after an early end, because answers given before it are already in the
  // record.
  user.UserDirty |= common::kUserChanged;
}

void EditPrivileges(std::uint16_t number, common::User& user) {
  // Number 0 is the default user and gets a fixed title instead of a name lookup.
  const std::string name = number == 0 ? "Default user" : text::NameOf(number, 0, false, "");
  NumberedMenu(
      static_cast<int>(kPrivilegeMenu.size()),
      [&] {
        term::OutPrintf("Privilegier för %s\n\n"_cp437, name.c_str());
        for (std::size_t i = 0; i < kPrivilegeMenu.size(); ++i) {
          const PrivilegeEntry& p = kPrivilegeMenu[i];
          ShowMenuLine(static_cast<int>(i + 1), (user.record.Privileges >> p.bit) & 1u, p.name);
        }
      },
      [&](int index) {
        const PrivilegeEntry& p = kPrivilegeMenu[static_cast<std::size_t>(index)];
        // The required level belongs to the entry: a level 9 editor can flip the first entry, but
        // choosing the fourth, which needs 10, returns before the record or its changed mark is
        // touched.
        if (EditorLevel() < p.level) return;
        // Exclusive or flips just this bit: with privileges 0x0002, choice 1 (bit 1) gives 0, and
        // choosing it again restores 0x0002.
        user.record.Privileges = static_cast<std::uint16_t>(user.record.Privileges ^ (1u << p.bit));
        user.UserDirty |= common::kUserChanged;
      });
}

void EditSystemFlags() {
  common::SystemRecord& system = board::Board().system.record;
  NumberedMenu(
      static_cast<int>(kSystemFlagMenu.size()),
      [&] {
        for (std::size_t i = 0; i < kSystemFlagMenu.size(); ++i) {
          const common::SysFlagInfo& f = SystemFlag(kSystemFlagMenu[i]);
          ShowMenuLine(static_cast<int>(i + 1), (system.SysFlags & f.bit) != 0, f.name);
        }
      },
      [&](int index) {
        const common::SysFlagInfo& f = SystemFlag(kSystemFlagMenu[static_cast<std::size_t>(index)]);
        if (EditorLevel() < f.level) return;
        // The table's bit is already a mask, so it is applied without the shift that privileges
        // need.
        system.SysFlags = static_cast<std::uint16_t>(system.SysFlags ^ f.bit);
      });
}

}  // namespace kvix::admin
