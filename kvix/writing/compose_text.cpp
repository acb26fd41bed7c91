// kvix/writing/compose_text.cpp: subject, editor, save.
#include "kvix/writing/compose_text.h"

#include <filesystem>
#include <optional>
#include <string>

#include "common/conference_record.h"
#include "common/conference_store.h"
#include "common/user_record.h"
#include "common/user_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/fidonet/check_node.h"
#include "kvix/fidonet/nodelist_line.h"
#include "kvix/parser/dialogues.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "kvix/writing/external_editor.h"
#include "kvix/writing/line_editor.h"
#include "kvix/writing/quotation.h"
#include "kvix/writing/receiver_steps.h"
#include "kvix/writing/session_clock.h"
#include "kvix/writing/subject_prompt.h"
#include "kvix/writing/text_viewing.h"
#include "platform/console/cp437_literal.h"
#include "platform/file/file_system.h"
#include "platform/file/private_directory.h"

namespace kvix::writing {
namespace {

using namespace platform::cp437_literals;
namespace term = terminal;

constexpr std::uint8_t kOperatorLevel = 10;
constexpr std::size_t kOriginGuardLength = 11;

const common::UserRecord& Me() { return board::CurrentUser().user.record; }
bool HasFlag(common::UserFlag f) { return common::HasUserFlag(Me(), f); }

// The input table for the writer's set; the 7-bit letters are read as
// Swedish exactly for an "ASCII" writer and while no receiver forbids it.
void BuildWriterInTable(bool sevenBit) {
  term::BuildInTable(term::ProcessCharTables().inTable, Me().Charset,
                     sevenBit && Me().Charset == term::kCharsetAscii);
}

void ShowNoteOf(std::uint16_t user) {
  const common::User other = common::LoadUser(user, common::kRecordOnly, board::Board().system.record.GitCapacity);
  if (other.record.Note == 0) return;
  const std::string name = text::NameOf(user, 0, false, "");
  const common::LoadedSystem& sys = board::Board().system;
  const std::optional<std::size_t> index = sys.git.GitFind(other.record.Note, sys.record.TextCount);
  if (!index) {
    term::OutErrPrintf("Användare %s har ingen lapp.\n\n"_cp437, name.c_str());
    return;
  }
  term::OutPrintf("Lapp för %s\n\n"_cp437, name.c_str());
  ShowStoredText(static_cast<std::uint16_t>(*index));
  term::OutNewline();
  term::SetColour(term::kSlotNormal);
}

// Notes the local receivers, keeps the 7-bit letters as typed where a
// receiver wants that, and shows the receivers' notes the writer asked for.
void LookAtReceivers(Composition& c) {
  const bool netmail = (c.header.TextFlags & common::kTextNetmail) != 0;
  bool sevenBitOff = false;
  for (const std::uint16_t entry : c.receivers) {
    const std::uint16_t number = common::ReceiverNumber(entry);
    common::ConferenceRecord conf;
    if (board::BoardConferences().LoadConf(number, conf, common::kConfRecord) == 0) {
      if (conf.ConfType <= common::kConfAnonymous && !netmail) c.toLocalConference = true;
      if ((conf.ConfFlags & common::kConfNo7BitConversion) && !sevenBitOff) {
        BuildWriterInTable(false);
        sevenBitOff = true;
      }
    }
    if (HasFlag(common::UserFlag::kShowNote) && number < common::kFirstConference &&
        number != board::CurrentUser().number)
      ShowNoteOf(number);
  }
}

bool UseExternalEditor(const Composition& c) {
  if (!HasFlag(common::UserFlag::kFullScreenEditor)) return false;
  // The editor's terminal is relayed over the caller's line; at the local
  // console there is none to relay, and the line editor serves.
  if (board::Program().linePort == 0) return false;
  if (term::TermTypeOf(term::ProcessOutput().Terminal()) == term::TermType::kTty) return false;
  return !(HasFlag(common::UserFlag::kLineEditor) && c.toLocalConference);
}

void RunLineEditor(Composition& c) {
  LineEditor editor(c);
  c.ed.done = false;
  c.ed.thrownAway = false;
  while (!c.ed.done) editor.EditLoop();
}

void Edit(Composition& c, bool fullScreen, bool firstRound) {
  if (fullScreen) {
    if (firstRound) {
      if (c.header.Parent != common::kNoParent) WriteQuotation(c.header.Parent, true, MsgTmpPath(c));
      RunExternalEditor(c);
      if (c.ed.thrownAway) return;
    }
    AfterEditPrompt(c);
    return;
  }
  if (firstRound) {
    term::OutNewline();
    if (!HasFlag(common::UserFlag::kExpert))
      term::OutHiStr(term::kSlotNormal, term::kSlotHighlight, "Ange ~!Hjälp~ för att få mer hjälp.\n\n"_cp437);
  }
  RunLineEditor(c);
}

// Crash mail goes straight to the destination: offered for a plain netmail
// to a node that is neither private nor unpublished, and to one without
// the CM flag only after a second question.
void AskCrashMail(Composition& c) {
  constexpr std::uint16_t kFidoCrash = 0x0002;
  const std::uint8_t flags = fidonet::SessionDestination().flags;
  if (!(c.header.TextFlags & common::kTextNetmail) || !common::HasPrivilege(Me(), common::Privilege::kCrashMail) ||
      (c.header.FidoAttr & (kFidoFileAttached | kFidoFileRequest)) || (flags & fidonet::kNodePrivate))
    return;
  if (parser::YesNo("Skicka som crash mail?", 0, 1) == 1) {
    if ((flags & fidonet::kNodeCrashMail) ||
        parser::YesNo("Noden har inte CM flaggan satt, skicka som crash mail ändå?"_cp437, 0, 1) == 1)
      c.header.FidoAttr |= kFidoCrash;
  }
  term::OutNewline();
}

// True once the store took the text.
bool Save(Composition& c) {
  term::SetColour(term::kSlotNormal);
  AskCrashMail(c);
  term::OutStr("Sparar...");
  const std::string body = c.ed.text.Bytes();
  const std::uint8_t level = Me().Level;
  const std::uint32_t global = board::Board().texts.AddText(
      c.header, c.receivers, [&](common::BodyAppender& out) { return WriteBody(out, body, level); });
  if (global == 0) {
    term::OutErrPrintf("\r%s", "Det finns inte plats för fler texter i systemet.\n"_cp437);
    return false;
  }
  term::OutPrintf("\rText %ld sparad.", static_cast<long>(global));
  term::OutNewline();
  return true;
}

// The work directory of the text being written. Held here rather than on
// the stack: a session that ends while the text is written (the line
// dropped, the time ran out) leaves through the standard exit, which runs
// this destructor but unwinds no stack.
std::optional<platform::PrivateDirectory>& WorkDirectory() {
  static std::optional<platform::PrivateDirectory> work;
  return work;
}

// Refused by the store: back to the editor with the text, typing going on
// at a fresh line behind it.
void ReopenForEditing(EditorState& ed) {
  ed.done = false;
  if (!ed.text.Line(ed.text.Lines()).empty() && ed.text.Lines() < kMaxLines) ed.text.OpenLineAfter(ed.text.Lines());
  ed.curLine = ed.text.Lines();
  ed.column = 0;
  ed.carry.clear();
  ed.returnLine = 0;
}

void ComposeIn(Composition& c) {
  LookAtReceivers(c);
  c.ed = EditorState{};
  ShowHeaderPreview(c);
  if (!AskSubject(c.header)) return;
  const bool fullScreen = UseExternalEditor(c);
  c.ed.fullScreen = fullScreen;
  platform::RemoveFile(MsgTmpPath(c));
  for (bool first = true;; first = false) {
    Edit(c, fullScreen, first);
    if (c.ed.thrownAway) return;
    if (Save(c)) return;
    ReopenForEditing(c.ed);
  }
}

}  // namespace

std::string GuardOriginLines(std::string_view body, std::uint8_t writerLevel) {
  std::string out(body);
  if (writerLevel >= kOperatorLevel) return out;
  std::size_t start = 0;
  while (start < out.size()) {
    std::size_t end = out.find('\r', start);
    if (end == std::string::npos) end = out.size();
    const std::string_view line = std::string_view(out).substr(start, end - start);
    if (line.size() > kOriginGuardLength && line.starts_with(" * Origin:")) out[start + 1] = '#';
    start = end + 1;
  }
  return out;
}

bool WriteBody(common::BodyAppender& out, std::string_view body, std::uint8_t writerLevel) {
  if (out.Append(GuardOriginLines(body, writerLevel))) return true;
  term::OutErrPrintf("%%%%%% fwrite() error saving message.\n");
  return false;
}

void ComposeText(Composition& c) {
  term::Output& output = term::ProcessOutput();
  output.SetAbortKeys(false);
  output.State().outputAborted = false;
  std::optional<platform::PrivateDirectory>& work = WorkDirectory();
  work.reset();
  if (auto made = platform::PrivateDirectory::Create(std::filesystem::temp_directory_path(), "kvix-text-"))
    work.emplace(std::move(*made));
  if (!work) {
    term::OutErrPrintf("%%%%%% Can not create a work directory for the text.\n");
    output.SetAbortKeys(true);
    return;
  }
  c.workDir = work->Path();
  c.header.Written = SessionNow();
  ComposeIn(c);
  BuildWriterInTable(true);
  term::SetColour(term::kSlotNormal);
  output.SetAbortKeys(true);
  c.workDir.clear();
  work.reset();
}

}  // namespace kvix::writing
