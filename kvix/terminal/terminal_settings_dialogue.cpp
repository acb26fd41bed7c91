// kvix/terminal/terminal_settings_dialogue.cpp: the terminal settings menu.
// The menu is shown again after every choice; an answer that is no number
// ends it.
// The character set samples go out through each set in turn, so the caller
// sees which set shows the letters; the session's own set is back in force
// before the caller chooses.
#include "kvix/terminal/terminal_settings_dialogue.h"

#include <algorithm>
#include <span>

#include "platform/console/cp437_literal.h"

namespace kvix::terminal {

using namespace platform::cp437_literals;

namespace {

// Shows a user's terminal settings and changes them one menu choice at a time. Each round prints
// the current values, asks for a number and passes control to the step for that number, which
// writes straight into the caller's settings through the references in TerminalSettingsEdit. After
// the step, the session's output is given the new settings if the user edited is the one logged
// in, so the next menu is already drawn with them. For another user only the record fields change.
constexpr std::uint8_t kDirtyRecord = 0x01;

const char* YesOrNo(bool yes) { return yes ? "Ja" : "Nej"; }

// Keeps a stored byte usable as an index into a name table: with a count of 4, a stored 7 becomes
// 3 and a stored 2 stays 2. The count must be at least 1.
int Clamped(std::uint8_t value, int count) { return std::min<int>(value, count - 1); }

void ShowMenu(Output& out, const TerminalSettingsEdit& edit) {
  const TerminalSettings& s = edit.settings;
  out.ClearScreen();
  out.SetColour(kSlotNormal);
  // The name is a string_view, which need not end in a zero byte, so its length is passed as the
  // precision.
  out.OutPrintf("Terminalinställningar för %.*s\n\n"_cp437, static_cast<int>(edit.userName.size()),
                edit.userName.data());
  out.OutHiPrintf(kSlotPrompt, kSlotValue, " 1) Terminaltyp            : ~%s~\n",
                  kTermTypeNames[static_cast<std::size_t>(TermTypeOf(s))]);
  out.OutHiPrintf(kSlotPrompt, kSlotValue, "    Färger                 : ~%s~\n"_cp437,
                  YesOrNo(s.TermFlags & kTermColours));
  out.OutHiPrintf(kSlotPrompt, kSlotValue, "    Attribut               : ~%s~\n",
                  YesOrNo(s.TermFlags & kTermAttributes));
  // The flag has the opposite sense to the label: "Ja" is shown while kTermDelNotBackspace is
  // clear.
  out.OutHiPrintf(kSlotPrompt, kSlotValue, " 2) DEL = BS               : ~%s~\n",
                  YesOrNo(!(s.TermFlags & kTermDelNotBackspace)));
  out.OutHiPrintf(kSlotPrompt, kSlotValue, " 3) Teckenset              : ~%s~\n",
                  kUserCharsetNames[static_cast<std::size_t>(Clamped(s.Charset, kUserCharsetCount))]);
  out.OutHiPrintf(kSlotPrompt, kSlotValue, " 4) Skärmhöjd              : ~%d~ rader\n"_cp437,
                  s.ScreenLines);
  out.OutHiPrintf(kSlotPrompt, kSlotValue, " 5) Inaktivitetsutloggning : ~%d~ minuter\n",
                  s.IdleMinutes);
}

// Leaves at most one of the colour and attribute flags set. The old flags are read before they are
// cleared, because they serve as the default answers below.
void ChooseTermType(TerminalInput& in, TerminalSettings& s) {
  const int type = in.ChooseItem(kTermTypeNames, Clamped(s.TermType, kTermTypeCount), "Terminaltyp ");
  s.TermType = static_cast<std::uint8_t>(type);
  const bool hadColours = s.TermFlags & kTermColours;
  const bool hadAttributes = s.TermFlags & kTermAttributes;
  // The mask touches these two bits only, so the DEL setting survives a change of type.
  s.TermFlags &= static_cast<std::uint8_t>(~(kTermColours | kTermAttributes));
  const auto chosen = static_cast<TermType>(type);
  if (chosen == TermType::kTty) return;
  // The colour question is put only for these two types. A no falls through to the attribute
  // question, while a yes returns and skips it.
  if ((chosen == TermType::kAnsiBbs || chosen == TermType::kAvatar0) &&
      in.YesNo("Färger   "_cp437, hadColours, 1) != 0) {
    s.TermFlags |= kTermColours;
    return;
  }
  if (in.YesNo("Attribut ", hadAttributes, 1) != 0) s.TermFlags |= kTermAttributes;
}

void ChooseCharset(Output& out, TerminalInput& in, TerminalSettingsEdit& edit) {
  CharTables& tables = out.Tables();
  // Must be read before the first SetCharset below, which replaces the current set in the tables
  // that out translates through.
  const std::uint8_t sessionSet = tables.currentCharset;
  out.OutStr("Välj ett av nedanstående teckenset:\n\n"_cp437);
  SetCharset(tables, kCharsetAscii);
  out.OutStr("1. ASCII     - ÅÄÖåäö\n"_cp437);
  SetCharset(tables, kCharsetIbm);
  out.OutStr("2. IBM       - ÅÄÖåäö\n"_cp437);
  SetCharset(tables, kCharsetIsoLatin);
  out.OutStr("3. ISO Latin - ÅÄÖåäö\n"_cp437);
  SetCharset(tables, kCharsetUtf8);
  out.OutStr("4. UTF-8     - ÅÄÖåäö\n\n"_cp437);
  SetCharset(tables, sessionSet);
  const int set = in.ChooseItem(kUserCharsetNames, Clamped(edit.settings.Charset, kUserCharsetCount), "Teckenset ");
  edit.settings.Charset = static_cast<std::uint8_t>(set);
  if (edit.isSessionUser) SetCharset(tables, edit.settings.Charset);
}

// Stores 0 or 10 to 234. An answer of 5 leaves the old height, 0 is stored as 0, and 300 would be
// cut to 234 before it is narrowed to a byte.
void ChooseScreenHeight(Output& out, TerminalInput& in, TerminalSettingsEdit& edit) {
  const unsigned lines = in.EditInt(edit.settings.ScreenLines, 0, 234, "Skärmhöjd: "_cp437);
  if (lines >= 1 && lines <= 9) return;  // too few to page by: the old height stays
  edit.settings.ScreenLines = static_cast<std::uint8_t>(std::min(lines, 234u));
  // The live heights are changed only for the session's own user on an attached line; otherwise
  // the stored field is the sole result.
  if (!edit.isSessionUser || !out.HasLine()) return;
  out.State().screenHeight = edit.settings.ScreenLines;
  out.State().savedScreenHeight = edit.settings.ScreenLines;
}

}  // namespace

// edit is passed by value, but its settings and userDirty members are references, so changes reach
// the caller's variables at once and there is no way to cancel them.
void EditTerminalSettings(Output& output, TerminalInput& input, TerminalSettingsEdit edit) {
  for (;;) {
    ShowMenu(output, edit);
    output.SetColour(kSlotNormal);
    output.OutChar('\n');
    const int choice = input.AskNumber("Välj 1-5 : "_cp437, 0);
    // Only a negative answer leaves the loop; 0 is treated as a number that is not on the menu.
    if (choice < 0) return;
    // Set for any number entered, before it is known whether a field will change. The OR keeps the
    // other bits of the byte.
    edit.userDirty |= kDirtyRecord;
    TerminalSettings& s = edit.settings;
    switch (choice) {
      case 1:
        ChooseTermType(input, s);
        break;
      case 2:
        // Toggles without asking, so choosing 2 twice restores the old value.
        s.TermFlags ^= kTermDelNotBackspace;
        break;
      case 3:
        ChooseCharset(output, input, edit);
        break;
      case 4:
        ChooseScreenHeight(output, input, edit);
        break;
      case 5:
        // The cap at 60 makes the narrowing to a byte lossless whatever EditInt returns.
        s.IdleMinutes = static_cast<std::uint8_t>(
            std::min(input.EditInt(s.IdleMinutes, 3, 60, "Inaktivitetsutloggning: "), 60u));
        break;
      default:
        break;  // not on the menu: shown again
    }
    if (edit.isSessionUser) output.SetTerminal(s);
  }
}

}  // namespace kvix::terminal
