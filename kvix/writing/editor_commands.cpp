// kvix/writing/editor_commands.cpp: the "!" commands of the line editor and
// their table.
#include "kvix/writing/editor_commands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/user_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/ask_reply.h"
#include "kvix/parser/command_matching.h"
#include "kvix/parser/dialogues.h"
#include "kvix/parser/key_codes.h"
#include "kvix/parser/key_wait.h"
#include "kvix/parser/word_match.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/screen_display.h"
#include "kvix/writing/file_areas.h"
#include "kvix/writing/quotation.h"
#include "kvix/writing/receiver_steps.h"
#include "kvix/writing/subject_prompt.h"
#include "kvix/writing/text_viewing.h"
#include "platform/console/cp437_literal.h"
#include "platform/file/confined_files.h"
#include "platform/file/directory_listing.h"
#include "platform/file/file_system.h"
#include "platform/file/private_directory.h"

namespace kvix::writing {
namespace {

using namespace platform::cp437_literals;
namespace term = terminal;

// Carries out a line typed as a command in the line editor. RunLineCommand takes the line out of
// the text, puts the editor and the argument into the two variables below, and RunMatched either
// shows a stored text, when the line starts with a digit, or calls the handler of the matching
// table row. Handlers work on the EditorState: they change its lines and set curLine, returnLine,
// done or thrownAway to say where editing goes on or that it is over. They may run only inside
// RunLineCommand, since the editor pointer is null at other times.
constexpr int kListColumn = 39;
constexpr std::size_t kRangeField = 6;   // "Rad(er): " takes 7 bytes with the end
constexpr std::size_t kLineField = 2;    // "Rad: " takes 3
constexpr std::size_t kFileField = 78;   // "Fil: " takes 79
constexpr std::uint8_t kAsciiBackslash = 0x99;  // an "ASCII" caller's backslash arrives as "Ö"

// The command being run: the editor and the text behind the command words.
LineEditor* gEditor = nullptr;
// Empty when the command came without one; depending on the handler that means a prompt, a default
// or the commented text.
std::string gArgument;

LineEditor& Editor() { return *gEditor; }
EditorState& Ed() { return gEditor->Comp().ed; }
Composition& Comp() { return gEditor->Comp(); }
const common::UserRecord& Me() { return board::CurrentUser().user.record; }
bool Expert() { return common::HasUserFlag(Me(), common::UserFlag::kExpert); }

// `field` goes to the prompt only, so an argument from the command line can be longer. The result
// can be empty, and callers have to test for it.
std::string ArgumentOrAsk(const char* prompt, std::size_t field) {
  if (!gArgument.empty()) return gArgument;
  return parser::AskReply(prompt, field, "pr");
}

void ShowHelpLine() { term::OutHiStr(term::kSlotNormal, term::kSlotHighlight, "Ange ~!Hjälp~ för att få mer hjälp.\n\n"_cp437); }

// Declared ahead because kEditorRows names it as a handler while its body walks kEditorRows.
void ListCommands(std::uint16_t);
void AddCopyReceiver(std::uint16_t) { ChangeReceivers(Comp(), ReceiverStep::kAddCopy, gArgument); }
void AddReceiver(std::uint16_t) { ChangeReceivers(Comp(), ReceiverStep::kAdd, gArgument); }
void MoveText(std::uint16_t) { ChangeReceivers(Comp(), ReceiverStep::kMove, gArgument); }
void RemoveReceiver(std::uint16_t) { ChangeReceivers(Comp(), ReceiverStep::kRemove, gArgument); }

// Lines first..last go; a paragraph that ran on into them stays closed.
void DeleteLines(int first, int last) {
  EditText& text = Ed().text;
  bool hardInside = false;
  for (int line = first; line <= last; ++line) hardInside = hardInside || text.EndsHard(line);
  // The line before the range ran on softly into it. If the range holds the paragraph's hard end,
  // that CR would vanish with it and the paragraph would join whatever follows `last`, so line
  // first - 1 takes over the CR. When the range has soft lines only, the paragraph still goes on
  // behind the gap and stays open.
  if (first > 1 && !text.EndsHard(first - 1) && hardInside)
    text.ReplaceLine(first - 1, std::string(text.Line(first - 1)) + kCr);
  text.RemoveLines(first, last);
  // The old curLine may now lie beyond the end of the text; the last line is always within it.
  Ed().curLine = text.Lines();
  Ed().lineCopied = false;
  term::OutPrintf("Rad %hd", static_cast<short>(first));
  if (last > first) term::OutPrintf("-%hd", static_cast<short>(last));
  term::OutPrintf(" raderad.\n");
}

void StartOver(std::uint16_t) {
  const int lines = Ed().text.Lines();
  // Experts are not asked, nor is a writer with at most one line besides the last.
  if (!Expert() && lines > 2 && parser::YesNo("Börja om?"_cp437, 1, 1) == 0) return;
  if (lines > 1) DeleteLines(1, lines - 1);
}

void DeleteCommand(std::uint16_t) {
  const int lines = Ed().text.Lines();
  if (lines == 1) {
    term::OutErrPrintf("Det finns inga rader att radera.\n");
    return;
  }
  const std::string range = ArgumentOrAsk("Rad(er): ", kRangeField);
  int first = 1;
  // The last line is not part of the range offered, which is why a text of one line was turned
  // away above.
  int last = lines - 1;
  if (range.empty() || !parser::ParseRange(range, first, last)) {
    term::OutErrPrintf("Felaktigt radnummer.\n");
    return;
  }
  DeleteLines(first, last);
}

std::optional<int> LineNumber(std::string_view typed) {
  int value = 0;
  if (typed.empty()) return std::nullopt;
  for (const char c : typed) {
    // Testing before the multiplication keeps the value from overflowing: "7510" fails at its last
    // digit because 751 is over 750. "7509" still passes, so the result can exceed kMaxLines and
    // callers check the range themselves.
    if (c < '0' || c > '9' || value > kMaxLines) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

void InsertLine(std::uint16_t) {
  const std::optional<int> n = LineNumber(ArgumentOrAsk("Rad: ", kLineField));
  EditText& text = Ed().text;
  // Line Lines() is allowed, which inserts right before the last line. A text at kMaxLines is
  // refused, as the table must not grow past it.
  if (!n || *n < 1 || *n > text.Lines() || text.Lines() >= kMaxLines) {
    term::OutErrPrintf("Felaktigt radnummer.\n");
    return;
  }
  // Without this CR a paragraph wrapped softly from the line above would run on into the inserted
  // line.
  if (*n > 1 && !text.EndsHard(*n - 1)) text.ReplaceLine(*n - 1, std::string(text.Line(*n - 1)) + kCr);
  text.InsertLineBefore(*n, std::string(1, kCr));
  Ed().returnLine = text.Lines();
  Ed().curLine = *n;
  term::OutStr("Infoga rad...");
}

void ChangeCommand(std::uint16_t) {
  const std::string typed = ArgumentOrAsk("Rad: ", kLineField);
  if (!typed.empty() && parser::StrMatch("ärende"_cp437, typed)) {
    // Unlike ComposeIn, which gives up the text when AskSubject returns false, this asks again
    // until it returns true, since a text is already being written.
    while (!AskSubject(Comp().header)) {
    }
    return;
  }
  const std::optional<int> n = LineNumber(typed);
  // Only lines before the current one can be changed, so the way back set below always leads
  // forward.
  if (!n || *n < 1 || *n >= Ed().curLine) {
    term::OutErrPrintf("Ogiltigt radnummer.\n");
    return;
  }
  term::OutStr("Ändra rad..."_cp437);
  // Has to be noted before curLine is overwritten on the next line.
  Ed().returnLine = Ed().curLine;
  Ed().curLine = *n;
  Ed().reposition = true;
}

void ReadLines(std::uint16_t) {
  int first = 1;
  // In a text of one line, Lines() - 1 would be 0; the range then stays 1-1 and the test further
  // down shows nothing.
  int last = std::max(1, Ed().text.Lines() - 1);
  if (!gArgument.empty() && !parser::ParseRange(gArgument, first, last)) {
    term::OutErrPrintf("Felaktigt radnummer.\n");
    return;
  }
  if (Ed().text.Lines() > 1) Editor().ShowLines(first, last - first + 1);
  term::OutNewline();
}

void ShowHeaderAndSubject() {
  ShowHeaderPreview(Comp());
  term::SetColour(term::kSlotNormal);
  term::OutStr(SubjectLabel(Comp().header));
  term::SetColour(term::kSlotHighlight);
  term::OutStr(Comp().header.Subject);
  term::OutNewline();
  term::SetColour(term::kSlotNormal);
}

void ShowHeader(std::uint16_t) { ShowHeaderAndSubject(); }

void ShowWholeText(std::uint16_t) {
  ShowHeaderAndSubject();
  // The body is not started when the output was aborted during the header.
  if (!term::ProcessOutput().State().outputAborted) ShowBody(Ed().text.Bytes());
}

// A stored text shown with the abort keys on, so a long one can be cut.
void ShowWithAbortKeys(std::uint16_t index) {
  term::ProcessOutput().SetAbortKeys(true);
  ShowStoredText(index);
  term::ProcessOutput().SetAbortKeys(false);
  // A text cut short leaves this flag set; left so, later output that tests it, such as the body
  // in ShowWholeText, would be skipped.
  term::ProcessOutput().State().outputAborted = false;
}

void ReadText(std::uint16_t) {
  const int index = parser::ReadTextNumber(true, gArgument);
  if (index >= 0) ShowWithAbortKeys(static_cast<std::uint16_t>(index));
}

// The text `levels` steps up the comment chain from the one being written.
std::optional<std::uint16_t> CommentedText(int levels) {
  std::uint16_t at = Comp().header.Parent;
  // One level is the parent itself and reads no header; each further level reads one. If the new
  // text comments A and A comments B, then 1 gives A, 2 gives B, and 3 ends at kNoParent with the
  // message when B comments nothing. A header that can't be read ends the walk without a message.
  for (int step = 1; at != common::kNoParent && step < levels; ++step) {
    common::TextHeader h;
    if (!board::Board().texts.mGetHeader(at, h, common::kTextHeader)) return std::nullopt;
    at = h.Parent;
  }
  if (at == common::kNoParent) {
    term::OutErrPrintf("%s", "Texten är ingen kommentar.\n"_cp437);
    return std::nullopt;
  }
  return at;
}

void ReviewCommented(std::uint16_t) {
  const std::optional<int> levels = gArgument.empty() ? std::optional<int>(1) : LineNumber(gArgument);
  // CommentedText would treat 0 like 1, so it is refused here.
  if (!levels || *levels < 1) {
    term::OutErrPrintf("Felaktigt antal.\n");
    return;
  }
  if (const auto index = CommentedText(*levels)) ShowWithAbortKeys(*index);
}

bool MayRead(std::uint16_t index) {
  common::TextHeader h;
  std::vector<std::uint16_t> receivers;
  common::TextStore& texts = board::Board().texts;
  // Header and receivers are both loaded because the rights check below needs both. A failed load
  // counts as no right to read, without a message.
  if (!texts.mGetHeader(index, h, common::kTextHeader | common::kTextReceivers, &receivers)) return false;
  if (texts.MayRead(board::CurrentUser().number, Me().Level, h, receivers)) return true;
  term::OutErrPrintf("%s", "Du har inte rätt att läsa texten.\n"_cp437);
  return false;
}

// The text "!Citera" and "!Inkludera" take: the argument's, or the commented one.
std::optional<std::uint16_t> TextToTake() {
  if (gArgument.empty()) return CommentedText(1);
  const int index = parser::ReadTextNumber(false, gArgument);
  // The sign is tested first: cast to 16 bits, a negative index would name some other text.
  if (index < 0 || !MayRead(static_cast<std::uint16_t>(index))) return std::nullopt;
  return static_cast<std::uint16_t>(index);
}

void QuoteText(std::uint16_t) {
  const std::optional<std::uint16_t> index = TextToTake();
  if (!index) return;
  const std::filesystem::path msgTmp = MsgTmpPath(Comp());
  // Without an argument an existing MSGTMP is taken as it stands; with one, the quotation is
  // always written anew over it.
  if (!(gArgument.empty() && platform::Exists(msgTmp)) && !WriteQuotation(*index, false, msgTmp)) {
    term::OutErrPrintf("Kunde inte öppna %s\n"_cp437, "MSGTMP");
    return;
  }
  const std::optional<std::string> quoted = platform::ReadRegularFile(msgTmp, kBodyRoom);
  if (!quoted) {
    term::OutErrPrintf("Kunde inte öppna %s\n"_cp437, "MSGTMP");
    return;
  }
  ReadIntoText(Ed(), *quoted);
  // A quotation of a text named by argument must not stay behind, or the next "!Citera" without an
  // argument would find it and quote that text instead of the commented one.
  if (!gArgument.empty()) platform::RemoveFile(msgTmp);
  term::OutStr("Texten ");
  term::OutStr("citerad.\n");
}

// The body as stored, in the board's own characters: nothing to translate.
void IncludeText(std::uint16_t) {
  const std::optional<std::uint16_t> index = TextToTake();
  if (!index) return;
  common::TextStore& texts = board::Board().texts;
  common::TextHeader h;
  if (!texts.mGetHeader(*index, h, common::kTextHeader)) return;
  std::string body;
  texts.ReadBody(h, [&](std::span<const std::byte> piece) {
    body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
  EditorState& ed = Ed();
  // The current line and everything behind it make way; the included text starts at that line's
  // number.
  ed.text.ClearFrom(ed.curLine);
  // Going through DumpChar wraps long lines to kLineWidth. A NUL or a full text ends the copy, and
  // the rest of the body is left out.
  for (const char c : body)
    if (c == '\0' || !ed.text.DumpChar(static_cast<std::uint8_t>(c))) break;
  ed.text.CloseLastLine();
  ed.curLine = ed.text.Lines();
  ed.lineCopied = false;
  term::OutStr("Texten ");
  term::OutStr("inkluderad.\n");
}

void PickFile(std::uint16_t) {
  std::string name = ArgumentOrAsk("Fil: ", kFileField);
  if (name.empty()) return;
  // Done before the name is used, so that the path and the error message both have a real
  // backslash.
  std::replace(name.begin(), name.end(), static_cast<char>(kAsciiBackslash), '\\');
  const std::optional<std::string> bytes = ReadUserFile(SessionFileAreas().pick, name, kBodyRoom);
  if (!bytes) {
    term::OutErrPrintf("Kunde inte öppna %s\n"_cp437, name.c_str());
    return;
  }
  ReadIntoText(Ed(), *bytes);
}

void DumpText(std::uint16_t) {
  term::OutStr("Börja dumpa texten, avbryt med CTRL-Z..."_cp437);
  term::OutNewline();
  term::OutputState& out = term::ProcessOutput().State();
  out.screenHeight = 0;
  out.linesLeft = 0;
  EditorState& ed = Ed();
  for (;;) {
    const int key = parser::GetKey();
    if (key == parser::kKeyExitZ) break;
    // Codes from 0x100 up are not characters; the cast to a byte below would turn 0x141 into "A".
    if (key >= 0x100 || key == parser::kKeyNone) continue;
    // Compared after DumpChar: a CR, a wrap or a blank in the 76th place opens a line, and only
    // then is a new ">" printed.
    const int lines = ed.text.Lines();
    if (!ed.text.DumpChar(static_cast<std::uint8_t>(key))) break;
    if (key >= 0x20) term::OutChar(static_cast<std::uint8_t>(key));
    if (ed.text.Lines() > lines) term::OutStr("\n>");
  }
  ed.text.CloseLastLine();
  // Restored from savedScreenHeight, not from what screenHeight held when the dump began.
  out.screenHeight = out.savedScreenHeight;
  // DumpChar fills the last line wherever the writer stood, so the current line has to follow it
  // there.
  ed.curLine = ed.text.Lines();
  ed.lineCopied = false;
}

void ThrowAway(std::uint16_t) {
  const bool expert = Expert();
  // An expert with at most 4 lines is not asked; everyone else is, and the first number handed to
  // YesNo differs for experts.
  if (!(expert && Ed().text.Lines() <= 4) && parser::YesNo("Avbryt editering", expert ? 1 : 0, 1) == 0) return;
  term::SetColour(term::kSlotNormal);
  term::OutStr("Texten bortkastad.");
  // Both flags are needed: `done` ends the loop in RunLineEditor, and `thrownAway` makes ComposeIn
  // return before it saves.
  Ed().thrownAway = true;
  Ed().done = true;
}

void SaveText(std::uint16_t) { Editor().FinishForSave(); }

void Help(std::uint16_t) { text::ShowSessionScreen("EDHELP", true); }

// The entries of the pick directory (or, at the console, of the directory
// named), directories marked, each file with its size.
void ListDirectory(std::uint16_t) {
  std::filesystem::path dir = SessionFileAreas().pick;
  if (!gArgument.empty()) {
    std::string named = gArgument;
    std::replace(named.begin(), named.end(), static_cast<char>(kAsciiBackslash), '\\');
    if (!FreePaths() && platform::ConfinedNameProblem(named)) {
      term::OutPrintf("No files found.");
      term::OutNewline();
      return;
    }
    std::replace(named.begin(), named.end(), '\\', '/');
    // With free paths the name replaces the pick directory; otherwise it is a place below it.
    dir = FreePaths() ? std::filesystem::path(named) : dir / named;
  }
  const std::optional<std::vector<platform::DirectoryEntry>> entries = platform::ListEntries(dir);
  term::ProcessOutput().SetAbortKeys(true);
  int listed = 0;
  // A directory that can't be listed is treated as an empty one and ends in "No files found." The
  // conditional makes a temporary vector, which lives until the loop is over.
  for (const platform::DirectoryEntry& e : entries ? *entries : std::vector<platform::DirectoryEntry>{}) {
    if (term::ProcessOutput().State().outputAborted) break;
    // Skipped before counting, so names with a leading period are missing from the total too.
    if (e.name.empty() || e.name.front() == '.') continue;
    ++listed;
    term::OutPrintf("%-12s  ", e.name.c_str());
    if (e.directory) term::OutPrintf("<DIR>");
    else term::OutPrintf("%8ld", static_cast<long>(e.size));
    term::OutNewline();
  }
  term::ProcessOutput().SetAbortKeys(false);
  if (listed > 0) {
    term::OutPrintf("\n%d file(s) found.\n", listed);
    return;
  }
  term::OutPrintf("No files found.");
  term::OutNewline();
}

// A command as written in the table below: displayName is what the list shows, matchName what the
// typed words are matched against. `level` is the lowest user level that sees the command listed.
struct EditorRow {
  const char* displayName;
  const char* matchName;
  std::uint8_t level;
  std::uint8_t argKind;
  parser::CommandHandler handler;
};

constexpr std::uint8_t kNone = parser::kArgNone;
constexpr std::uint8_t kAny = parser::kArgAny;

const EditorRow kEditorRows[] = {
    {"!?", "?", 1, kNone, ListCommands},
    {"!(Addera) kopiemottagare", "kopiemottagare", 2, kAny, AddCopyReceiver},
    {"!(Addera) mottagare", "mottagare", 2, kAny, AddReceiver},
    {"!Börja (om)"_cp437, "börja"_cp437, 2, kNone, StartOver},
    {"!Citera (text)", "citera", 3, kAny, QuoteText},
    {"!Dir", "dir", 10, kAny, ListDirectory},
    {"!Dumpa (text)", "dumpa", 1, kNone, DumpText},
    {"!Flytta", "flytta", 2, kAny, MoveText},
    {"!Hjälp"_cp437, "hjälp"_cp437, 1, kNone, Help},
    {"!Infoga (rad)", "infoga", 1, kAny, InsertLine},
    {"!Inkludera (text)", "inkludera", 3, kAny, IncludeText},
    {"!(Kasta) bort (texten)", "bort", 1, kNone, ThrowAway},
    {"!Läsa (rader)"_cp437, "läsa"_cp437, 1, kAny, ReadLines},
    {"!(Läsa) hela (texten)"_cp437, "hela", 1, kNone, ShowWholeText},
    {"!(Läsa text-) huvud"_cp437, "huvud", 1, kNone, ShowHeader},
    {"!(Läsa) text"_cp437, "text", 1, kAny, ReadText},
    {"!Plocka (fil)", "plocka", 10, kAny, PickFile},
    {"!Radera", "radera", 1, kAny, DeleteCommand},
    {"!Spara (texten)", "spara", 1, kNone, SaveText},
    {"!Subtrahera (mottagare)", "subtrahera", 2, kAny, RemoveReceiver},
    {"!Återse (kommenterade text)"_cp437, "återse"_cp437, 1, kAny, ReviewCommented},
    {"!Ändra"_cp437, "ändra"_cp437, 1, kAny, ChangeCommand},
};

const std::vector<parser::CommandRecord>& EditorTable() {
  // Built once, on the first call, and then shared. The rows keep the order of kEditorRows, with
  // the end record behind them.
  static const std::vector<parser::CommandRecord> table = [] {
    std::vector<parser::CommandRecord> rows;
    for (const EditorRow& r : kEditorRows) {
      parser::CommandRecord row;
      row.arg = 0;
      row.level = r.level;
      row.argKind = r.argKind;
      row.handler = r.handler;
      row.displayName = r.displayName;
      row.matchName = r.matchName;
      rows.push_back(row);
    }
    rows.emplace_back();  // the end record
    return rows;
  }();
  return table;
}

void ListCommands(std::uint16_t) {
  ShowHelpLine();
  term::ProcessOutput().SetAbortKeys(true);
  int shown = 0;
  for (const EditorRow& r : kEditorRows) {
    if (r.level > Me().Level || term::ProcessOutput().State().outputAborted) continue;
    term::OutStr(r.displayName);
    // An odd count means the left column was just filled: "!Dir" has 4 characters, so 35 more lead
    // to column 39. Only names actually shown are counted, so hidden commands leave no gaps.
    if (++shown % 2 == 1) term::AdvanceBlank(kListColumn - static_cast<int>(std::string_view(r.displayName).size()));
    else term::OutNewline();
  }
  // An odd total leaves the last row half filled and its line still open.
  if (shown % 2 == 1) term::OutNewline();
  term::ProcessOutput().SetAbortKeys(false);
  term::ProcessOutput().State().outputAborted = false;
}

void RunMatched(std::string_view commandLine) {
  // The empty test protects front(). A line starting with a digit never reaches the command table.
  if (!commandLine.empty() && commandLine.front() >= '0' && commandLine.front() <= '9') {
    const int index = parser::ReadTextNumber(false, commandLine);
    if (index >= 0) ShowWithAbortKeys(static_cast<std::uint16_t>(index));
    return;
  }
  std::string argument;
  const std::vector<parser::CommandRecord>& table = EditorTable();
  const int row = parser::MatchCommand(commandLine, table, Me().Level, argument);
  if (row == parser::kNoMatch) {
    term::OutErrPrintf("Felaktigt kommando.\n");
    return;
  }
  // Any other negative result ends the command without a message here, and must not get to the
  // index below.
  if (row < 0) return;
  // Set before the call, because a handler receives only chosen.arg and reads its argument from
  // here.
  gArgument = argument;
  const parser::CommandRecord& chosen = table[static_cast<std::size_t>(row)];
  if (chosen.handler == nullptr) {
    term::OutPrintf("Kommandot ej implementerat.\n");
    return;
  }
  chosen.handler(chosen.arg);
}

}  // namespace

void RunLineCommand(LineEditor& editor) {
  EditorState& ed = editor.Comp().ed;
  // Drops the command sign. `work` must hold at least one character, since substr(1) on an empty
  // string throws; the sign alone gives an empty command.
  const std::string commandLine = ed.work.substr(1);
  ed.work.clear();
  ed.lineCopied = true;
  // The emptied line is stored before the command runs, so that handlers which list, delete or
  // save lines don't meet the command's own words in the text.
  editor.StoreLine(false, false);
  ed.column = 0;
  term::OutNewline();
  term::SetColour(term::kSlotNormal);
  term::OutNewline();
  gEditor = &editor;
  gArgument.clear();
  RunMatched(commandLine);
  gEditor = nullptr;
  term::OutNewline();
  term::ResetColour(term::kSlotTextBody);
}

void ReadIntoText(EditorState& ed, std::string_view bytes) {
  const terminal::CharTable& in = term::ProcessCharTables().inTable;
  // What stood from the current line on is replaced by the bytes read, not pushed down behind
  // them.
  ed.text.ClearFrom(ed.curLine);
  bool afterCr = false;
  for (const char c : bytes) {
    if (c == '\0') break;
    const auto b = static_cast<std::uint8_t>(c);
    // A file from this system ends its lines with LF alone, a DOS file with
    // CR LF: either is one line end.
    const bool pairedLf = b == '\n' && afterCr;
    // Updated only after pairedLf has used the previous value. "\r\n\n" thus gives two line ends:
    // the CR, then the second LF, because the first LF has cleared the flag.
    afterCr = b == '\r';
    if (pairedLf) continue;
    // CR and TAB shape the text; the table accepts no control characters.
    const std::uint8_t internal = b == '\n' ? std::uint8_t{'\r'} : (b == '\r' || b == '\t') ? b : in[b];
    // A byte the table maps to 0 has no internal character and is left out; reading goes on behind
    // it.
    if (internal == 0) continue;
    if (!ed.text.DumpChar(internal)) break;
  }
  ed.text.CloseLastLine();
  // CloseLastLine has left an empty last line, and writing continues there.
  ed.curLine = ed.text.Lines();
  ed.lineCopied = false;
}

}  // namespace kvix::writing
