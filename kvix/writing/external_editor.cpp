// kvix/writing/external_editor.cpp: the files handed to the editor program,
// its run, the text read back, and the prompt after it.
#include "kvix/writing/external_editor.h"

#include <string>

#include "common/user_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/external/call_program.h"
#include "kvix/parser/dialogues.h"
#include "kvix/parser/key_codes.h"
#include "kvix/parser/key_wait.h"
#include "kvix/terminal/process_output.h"
#include "kvix/writing/receiver_steps.h"
#include "kvix/writing/session_clock.h"
#include "kvix/writing/subject_prompt.h"
#include "kvix/writing/text_viewing.h"
#include "kvix/terminal/char_tables.h"
#include "kvix/terminal/utf8_charset.h"
#include "platform/console/cp437_literal.h"
#include "platform/file/file_system.h"
#include "platform/file/private_directory.h"

namespace kvix::writing {
namespace {

using namespace platform::cp437_literals;
namespace term = terminal;

constexpr std::uint8_t kSoftReturn = 0x8D;
constexpr std::size_t kEditorFileLimit = 1u << 20;  // what is read of "MSGTMP" at most

const common::UserRecord& Me() { return board::CurrentUser().user.record; }

// A sessionEnd of 0 means no limit. The needed time is added to the clock instead of subtracting
// the clock from the end: these are unsigned numbers, and end minus now would wrap to a huge value
// once the end has passed. With 20 seconds left, now + 20 <= now + 30 holds and the editor is
// refused; exactly 30 left is refused too.
bool TooLittleTime() {
  const std::uint32_t end = board::Program().sessionEnd;
  return end != 0 && end <= SessionNow() + kEditorTimeNeeded;
}

std::string SystemLog() {
  const std::string name = board::Board().names.Name(board::CurrentUser().number);
  return "---------- Mon\r\n> 00.00.00  " + name + " on-line at " + std::to_string(board::Program().lineSpeed) +
         " baud\r\n";
}

// The reader finds the fields by line position, so a field without a value still gets its line:
// with no receivers, first stays empty but its CR LF is written.
std::string MessageInfo(const Composition& c) {
  const common::NameTable& names = board::Board().names;
  std::string first;
  if (!c.receivers.empty()) {
    first = names.Name(common::ReceiverNumber(c.receivers.front()));
    if (c.receivers.size() > 1) first += " +";
  }
  return names.Name(board::CurrentUser().number) + "\r\n" + c.header.ToName + "\r\n" + c.header.Subject + "\r\n" +
         std::to_string(board::Board().system.record.NextText) + "\r\n" + first + "\r\nNO\r\n";
}

void ShowHeaderAndSubject(const Composition& c) {
  ShowHeaderPreview(c);
  term::SetColour(term::kSlotNormal);
  term::OutStr(SubjectLabel(c.header));
  term::SetColour(term::kSlotHighlight);
  term::OutStr(c.header.Subject);
  term::OutNewline();
  term::SetColour(term::kSlotNormal);
}

// The cast matters where char is signed: the letter's byte is above 7Fh and would turn into a
// negative int that no key code equals.
int LowerAe() { return static_cast<std::uint8_t>("ä"_cp437[0]); }

// The prompt's key: a lower-case command letter, or 0 for none.
int PromptKey() {
  const int key = parser::GetKey();
  if (key == parser::kKeyEnter || key == parser::kKeyExitZ) return 's';
  if (key == parser::kKeyExitEsc) return 'b';
  // Key codes from 100h up are special keys. They must go before the cast to one byte, which would
  // otherwise fold them onto ordinary characters.
  if (key <= 0 || key >= 0x100) return 0;
  const int lower = term::ToLower(static_cast<std::uint8_t>(key));
  const std::string_view known = "+ksfbäl?-"_cp437;
  return known.find(static_cast<char>(lower)) == std::string_view::npos ? 0 : lower;
}

int AskCommand() {
  for (;;) {
    term::SetColour(term::kSlotPrompt);
    term::OutStr("Kommando (+,-,K,S,F,B,Ä,L,?) -> "_cp437);
    term::SetColour(term::kSlotNormal);
    const int key = PromptKey();
    if (key != 0) term::OutChar(static_cast<std::uint8_t>(key));
    term::OutNewline();
    term::OutNewline();
    // An unknown key is not echoed and brings the prompt line again, so callers get nothing but a
    // letter from PromptKey's list.
    if (key != 0) return key;
  }
}

void LookAtText(const Composition& c) {
  term::Output& out = term::ProcessOutput();
  out.SetAbortKeys(true);
  ShowHeaderAndSubject(c);
  term::OutNewline();
  ShowBody(c.ed.text.Bytes());
  out.SetAbortKeys(false);
  out.PagePause();
  // An abort during the text ends that output alone; left set, the flag would still be there for
  // whatever checks it next.
  out.State().outputAborted = false;
  term::SetColour(term::kSlotNormal);
}

}  // namespace

EditorResult BodyFromEditor(std::string_view bytes, const terminal::CharTable& inTable, bool utf8) {
  EditorResult r;
  terminal::Utf8Decoder decoder;
  bool afterLineEnd = false;  // the byte before ended a line: an LF now is its second half
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    // Read before the flag is cleared, so the pairing reaches exactly one byte ahead. CR LF LF
    // gives two line ends: the first LF is paired, the second stands alone.
    const bool pairedLf = b == '\n' && afterLineEnd;
    afterLineEnd = false;
    // With UTF-8 this branch takes every byte from 80h up, so 8Dh is part of a character there and
    // counts as a soft return only in the other character sets.
    if (utf8 && b >= 0x80) {
      const int internal = decoder.Feed(b);
      if (internal == terminal::Utf8Decoder::kPending) continue;
      // One byte of kBodyRoom stays free. The test comes before the append, so a body of exactly
      // kBodyRoom - 1 bytes with nothing behind it is not marked as cut.
      if (r.body.size() >= kBodyRoom - 1) {
        r.cut = true;
        break;
      }
      r.body.push_back(static_cast<char>(internal));
      continue;
    }
    // A plain byte ends a sequence left unfinished, so its first half cannot join with a later
    // byte.
    decoder.Reset();
    // Skipped ahead of the room test, so the LF of a CR LF that just fits does not mark the text
    // as cut.
    if (pairedLf) continue;
    if (r.body.size() >= kBodyRoom - 1) {
      r.cut = true;
      break;
    }
    // An editor on this system saves LF alone; CR LF and 8Dh LF are one line end.
    if (b == '\r' || b == kSoftReturn || b == '\n') {
      r.body.push_back('\r');
      afterLineEnd = b != '\n';
      continue;
    }
    if (b < 0x20) continue;
    // A table entry of 0 means the byte is not accepted, and it is dropped.
    if (const std::uint8_t internal = inTable[b]) r.body.push_back(static_cast<char>(internal));
  }
  // The editor's own line ends behind the text are no part of it.
  while (!r.body.empty() && r.body.back() == '\r') r.body.pop_back();
  return r;
}

void RunExternalEditor(Composition& c) {
  EditorState& ed = c.ed;
  term::OutNewline();
  if (TooLittleTime()) {
    term::OutErrPrintf("Systemtiden snart slut.\n");
    ed.thrownAway = true;
    return;
  }
  term::OutStr("Laddar editorn...");
  const std::filesystem::path msgInf = c.workDir / "MSGINF";
  platform::WriteFreshFile(c.workDir / "SYSTEM.LOG", SystemLog());
  platform::WriteFreshFile(msgInf, MessageInfo(c));
  // Set before the run, so each early return below leaves the text thrown away; it is cleared once
  // a saved text has been taken over.
  ed.thrownAway = true;
  const common::SystemRecord& sys = board::Board().system.record;
  const std::string& command = Me().EditorChoice != 0 ? sys.EditorCommand2 : sys.EditorCommand;
  const int code = external::CallProgram(command, c.workDir);
  // Removed before the result is looked at, so a failed call leaves no "MSGINF" behind either.
  platform::RemoveFile(msgInf);
  // Only a negative result counts as failure here. Other exit codes are not examined; whether
  // "MSGTMP" can be read decides if there is a text.
  if (code < 0) {
    term::OutNewline();
    return;
  }
  const std::optional<std::string> saved = platform::ReadRegularFile(MsgTmpPath(c), kEditorFileLimit);
  if (!saved) return;
  const term::CharTables& tables = term::ProcessCharTables();
  const EditorResult result = BodyFromEditor(*saved, tables.inTable, tables.currentCharset == term::kCharsetUtf8);
  if (result.cut) term::OutErrPrintf("\nTexten är för lång och har kortats.\n"_cp437);
  ed.text = EditText::FromBody(result.body);
  // Lines are numbered from 1, so this makes the last line the current one.
  ed.curLine = ed.text.Lines();
  ed.thrownAway = false;
  term::OutNewline();
}

void AfterEditPrompt(Composition& c) {
  EditorState& ed = c.ed;
  for (;;) {
    term::OutNewline();
    ShowHeaderAndSubject(c);
    term::OutNewline();
    const int key = AskCommand();
    // Tested outside the switch because LowerAe() is not a constant expression and cannot be a
    // case label.
    if (key == LowerAe()) {
      AskSubject(c.header);
      continue;
    }
    switch (key) {
      case '+': ChangeReceivers(c, ReceiverStep::kAdd, ""); break;
      case 'k': ChangeReceivers(c, ReceiverStep::kAddCopy, ""); break;
      case 'f': ChangeReceivers(c, ReceiverStep::kMove, ""); break;
      case '-': ChangeReceivers(c, ReceiverStep::kRemove, ""); break;
      case '?':
        term::OutLine(
            "+ = Addera mottagare    - = Subtrahera mottagare\nF = Flytta texten       K = Addera "
            "kopiemottagare\nB = Kasta bort texten   S = Spara\nÄ = Ändra ärende        L = Läs "
            "texten\n\nRETURN eller CTRL-Z = Spara"_cp437);
        break;
      case 'b': {
        const bool expert = common::HasUserFlag(Me(), common::UserFlag::kExpert);
        // An answer other than 1 falls back into the loop, which shows the header and the prompt
        // again with the text untouched.
        if (parser::YesNo("Kasta bort texten? ", expert ? 1 : 0, 1) == 1) {
          ed.thrownAway = true;
          ed.done = true;
          return;
        }
        break;
      }
      case 'l': LookAtText(c); break;
      case 's':
        // Saving needs a receiver. Without one the loop goes on, and the writer can add one with +
        // or K and then save.
        if (!c.receivers.empty()) {
          ed.thrownAway = false;
          ed.done = true;
          return;
        }
        term::OutErrPrintf("Texten har inga mottagare.\n");
        break;
      default: break;
    }
  }
}

}  // namespace kvix::writing
