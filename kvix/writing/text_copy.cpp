// kvix/writing/text_copy.cpp: a stored text copied to a file.
#include "kvix/writing/text_copy.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/user_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/parser/key_codes.h"
#include "kvix/parser/key_wait.h"
#include "kvix/parser/line_editor.h"
#include "kvix/reading/text_header_file.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "kvix/writing/edit_text.h"
#include "kvix/writing/file_areas.h"
#include "platform/console/cp437_literal.h"
#include "platform/file/confined_files.h"
#include "platform/process/run_program.h"

namespace kvix::writing {
namespace {

using namespace platform::cp437_literals;
namespace term = terminal;

constexpr std::size_t kCopyWidth = 79;
constexpr std::size_t kFileField = 79;
constexpr char kAsciiBackslash = static_cast<char>(0x99);  // an "ASCII" caller's backslash arrives as "Ö"

// Collects characters in line_ and moves each finished line to out_. Add wraps an overlong line,
// EndLine closes it, and the two flags carry over what a line cannot show by itself: whether it
// opens a body line, and whether blanks left from a wrap are still to be dropped. Run moves out_
// away, so an object serves one body.
class Reflow {
 public:
  std::string Run(std::string_view body) {
    for (const char c : body) {
      if (c == '\0') break;
      if (c == '\r') {
        EndLine();
        // Set after EndLine, which clears the flag for the pieces of a wrapped line.
        startsBodyLine_ = true;
        continue;
      }
      Add(c);
    }
    // A last line without a CR is still ended by "\n", while a body that ends in CR gets no extra
    // empty line.
    if (!line_.empty()) EndLine();
    return std::move(out_);
  }

 private:
  void Add(char c) {
    if (skipBlanks_ && c == ' ') return;
    skipBlanks_ = false;
    if (line_.size() < kCopyWidth) {
      line_.push_back(c);
      return;
    }
    if (c == ' ') {  // it and the blanks after it end the line
      EndLine();
      skipBlanks_ = true;
      return;
    }
    // The line is full and c belongs to a word that may have begun in it. With 76 letters, a blank
    // and "bb" in the line and another "b" coming, the cut is at 77: "bb" moves down and the blank
    // stays at the end of the upper line.
    const std::size_t cut = WrapPoint(line_, c);
    const std::string carried = line_.substr(cut);
    line_.resize(cut);
    EndLine();
    line_ = carried;
    line_.push_back(c);
  }

  void EndLine() {
    // Only the first piece of a body line is changed, so a 01h that wrapping puts at a line start
    // is left as it is.
    if (startsBodyLine_ && !line_.empty() && line_.front() == '\1') line_.front() = '@';
    out_ += line_;
    out_ += '\n';
    line_.clear();
    startsBodyLine_ = false;
  }

  std::string out_;
  std::string line_;
  bool startsBodyLine_ = true;
  bool skipBlanks_ = false;
};

// With kNone nothing is written this time: the name has been asked for again, and an empty one
// means giving up.
enum class Target { kReplace, kAppend, kNone };

// What to do with an existing file, asked until answered; a new name may
// come back in `name`.
Target AskAboutExisting(std::string& name) {
  term::OutPrintf("'");
  term::SetColour(term::kSlotError);
  term::OutStr(name);
  term::SetColour(term::kSlotNormal);
  term::OutPrintf("' existerar redan, skriv över? (j/N/l) "_cp437);
  for (;;) {
    const int key = parser::GetKey();
    // Codes above FFh are compared whole; cut to a byte, 16Ah would become 6Ah and pass for "j".
    const int lower = key > 0 && key < 0x100 ? term::ToLower(static_cast<std::uint8_t>(key)) : key;
    if (lower == 'j' || lower == 'y') {
      term::OutNewline();
      return Target::kReplace;
    }
    if (lower == 'l') {
      term::OutNewline();
      return Target::kAppend;
    }
    if (lower == 'n' || key == parser::kKeyEnter) {
      term::OutNewline();
      // Cleared so that the question starts from an empty field and RETURN alone ends the saving.
      name.clear();
      parser::Getln(name, kFileField, "cpr", {std::string_view("Fil: ")});
      return Target::kNone;
    }
  }
}

struct FilePlace {
  std::filesystem::path dir;
  std::string name;
};

// The directory and the name inside it. From the line the name stays inside
// the save directory; at the console a free path is split at its last part.
std::optional<FilePlace> PlaceOf(const std::string& typed) {
  if (!FreePaths()) {
    if (platform::ConfinedNameProblem(typed)) return std::nullopt;
    return FilePlace{SessionFileAreas().save, typed};
  }
  const std::filesystem::path p(typed);
  // A path ending in a separator names a directory and is refused.
  if (!p.has_filename()) return std::nullopt;
  // A bare name has no parent path and gets "."; "out/a.txt" splits into "out" and "a.txt".
  return FilePlace{p.has_parent_path() ? p.parent_path() : std::filesystem::path("."), p.filename().string()};
}

void SaveToFile(std::uint16_t index, std::string name) {
  // The copy is made before the name is even looked at, so a refused text ends the command with
  // the target untouched.
  const std::optional<std::string> copy = TextCopy(index);
  if (!copy) return;
  for (;;) {
    // Done inside the loop because a name typed at the question needs the same replacement and the
    // same check by PlaceOf as the first one.
    std::replace(name.begin(), name.end(), kAsciiBackslash, '\\');
    const std::optional<FilePlace> place = PlaceOf(name);
    if (!place) {
      term::OutErrPrintf("%s", "Kunde inte öppna filen.\n"_cp437);
      return;
    }
    Target target = Target::kReplace;
    if (platform::ConfinedFileExists(place->dir, place->name)) target = AskAboutExisting(name);
    if (target == Target::kNone) {
      if (name.empty()) return;
      continue;
    }
    term::OutStr("Sparar...");
    // The extra "\n" leaves an empty line between the old content and the appended copy, provided
    // the old content ends its last line.
    const std::string bytes = target == Target::kAppend ? "\n" + *copy : *copy;
    const platform::ConfinedWrite how =
        target == Target::kAppend ? platform::ConfinedWrite::kAppend : platform::ConfinedWrite::kReplace;
    // In both outcomes the message starts with "\r" to write over "Sparar...".
    if (!platform::WriteConfinedFile(place->dir, place->name, bytes, how)) {
      term::OutErrPrintf("%s", "\rKunde inte öppna filen.\n"_cp437);
      return;
    }
    term::OutPrintf("\rText %ld sparad till fil %s\n", static_cast<long>(board::Board().texts.l2Global(index)),
                    name.c_str());
    return;
  }
}

// The copy goes to the print command the system operator set, never to a
// device a caller names; its words are split at blanks and no shell sees them.
void PrintText(std::uint16_t index) {
  const std::string& command = SessionFileAreas().printer;
  std::vector<std::string> words;
  for (std::size_t at = 0; at < command.size();) {
    const std::size_t end = std::min(command.find(' ', at), command.size());
    // Runs of blanks give no empty words: in "lp  -s" the second blank is found at its own
    // position, so end equals at and nothing is added.
    if (end > at) words.push_back(command.substr(at, end - at));
    at = end + 1;
  }
  // A command of blanks alone counts as no printer. This is asked before the text is checked, so
  // the message is the same for any text.
  if (words.empty()) {
    term::OutErrPrintf("%s", "Det finns ingen skrivare installerad.\n"_cp437);
    return;
  }
  const std::optional<std::string> copy = TextCopy(index);
  if (!copy) return;
  term::OutStr("Sparar...");
  // The first word is the program and the others are its arguments; words is known not to be empty
  // here.
  const platform::Command print{words.front(), {words.begin() + 1, words.end()}};
  // The byte after the text ends the page on the printers this was made for.
  if (platform::RunProgramOnInput(print, *copy + '\x0B') != 0) {
    term::OutErrPrintf("%s", "\rKunde inte öppna filen.\n"_cp437);
    return;
  }
  term::OutPrintf("\rText %ld sparad till fil %s\n", static_cast<long>(board::Board().texts.l2Global(index)),
                  words.front().c_str());
}

}  // namespace

std::string ReflowForCopy(std::string_view body) { return Reflow().Run(body); }

std::optional<std::string> TextCopy(std::uint16_t index) {
  common::LoadedSystem& sys = board::Board().system;
  // The range is tested first, so GitNumber is never asked about an index past the last text.
  if (index >= sys.record.TextCount || sys.git.GitNumber(index).deleted) {
    term::OutPrintf("%s", "Texten är raderad.\n"_cp437);
    return std::nullopt;
  }
  common::TextStore& texts = board::Board().texts;
  common::TextHeader header;
  std::vector<std::uint16_t> receivers;
  // The receivers are fetched along with the header because MayRead judges by both.
  if (!texts.mGetHeader(index, header, common::kTextHeader | common::kTextReceivers, &receivers)) return std::nullopt;
  const board::CurrentUserState& me = board::CurrentUser();
  if (!texts.MayRead(me.number, me.user.record.Level, header, receivers)) {
    term::OutPrintf("%s", "Du har inte rätt att läsa texten.\n"_cp437);
    return std::nullopt;
  }
  // The body is read only once the right to read is settled, and gathered whole because it may
  // arrive in several pieces.
  std::string body;
  texts.ReadBody(header, [&](std::span<const std::byte> piece) {
    body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
  std::string copy = reading::HeaderFileText(index, header, receivers);
  copy += ReflowForCopy(body);
  // The re-flowed body already ends its last line, so this "\n" makes the empty line before the
  // author line.
  copy += "\n(Text " + std::to_string(texts.l2Global(index)) + " av " +
          text::NameOf(header.Author, 0, true, header.AuthorName) + ")\n";
  return copy;
}

void SaveTextCommand(std::uint16_t printer) {
  // Stays negative when no text is found, and must be tested before the cast below, which would
  // turn -1 into 65535.
  int index = -1;
  if (printer == kCopyToPrinter) {
    if (!parser::getArg("L", {&index}) || index < 0) return;
    PrintText(static_cast<std::uint16_t>(index));
    return;
  }
  std::string name;
  if (!parser::getArg("Lps", {&index, "Fil", &name}) || index < 0 || name.empty()) return;
  SaveToFile(static_cast<std::uint16_t>(index), name);
}

}  // namespace kvix::writing
