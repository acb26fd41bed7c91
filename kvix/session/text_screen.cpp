// kvix/session/text_screen.cpp: one text screen interpreted from its first
// byte to its end, with the chain to the next screen handled as a loop so a
// screen that chains to itself cannot grow the stack.
#include "kvix/session/text_screen.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "common/file_access.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_line.h"
#include "kvix/board/console_ansi.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/quit.h"
#include "kvix/board/startup_output.h"
#include "kvix/external/call_program.h"
#include "kvix/parser/key_codes.h"
#include "kvix/parser/key_wait.h"
#include "kvix/parser/line_editor.h"
#include "kvix/session/screen_program.h"
#include "kvix/session/session_loop.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/date_text.h"
#include "kvix/text/duration_text.h"
#include "kvix/text/screen_display.h"
#include "kvix/text/text_case.h"
#include "platform/console/cp437_literal.h"
#include "platform/file/confined_files.h"
#include "platform/time/clock.h"
#include "platform/time/delay.h"

namespace kvix::session {
namespace {

using namespace platform::cp437_literals;
namespace term = kvix::terminal;

// Shows text screens by interpreting their bytes one at a time: printable bytes go to the caller
// and the local echo, control bytes steer paging and abort keys, ^F inserts a session value and ^O
// runs a command. ShowScreen finds and reads a file whole, lets a ScreenRun interpret it, restores
// the output through EndDisplay and repeats while a screen names a successor. Each screen gets a
// new ScreenRun, so a menu choice or an open reply file does not pass along the chain. The shared
// outputAborted flag is how both the output side and the quit command stop a screen.
constexpr std::size_t kScreenLineLimit = 80;
constexpr std::size_t kReplyLimit = 80;
constexpr int kLowestErrorlevel = 64;
constexpr int kHighestErrorlevel = 199;
constexpr int kExitBadErrorlevel = 16;
constexpr int kExitSessionEnded = 2;

constexpr std::uint8_t kCtrlA = 1, kCtrlB = 2, kCtrlC = 3, kCtrlD = 4, kCtrlE = 5, kCtrlF = 6,
                       kCtrlG = 7, kLineFeed = 10, kCtrlK = 11, kCtrlL = 12, kCtrlO = 15,
                       kCarriageReturn = 13, kCtrlZ = 26, kEsc = 27;

std::string ReadScreenFile(const std::filesystem::path& file) {
  // Binary mode keeps carriage returns and ^Z as they are in the file; the interpreter deals with
  // them itself.
  common::Stream stream = common::Fopen(file, "rb");
  std::string bytes;
  std::byte block[4096];
  // Fread is all or nothing; the stream's own read gives the short last block.
  while (const std::size_t got = stream.Read(block)) {
    bytes.append(reinterpret_cast<const char*>(block), got);
    // A short block is the last one: 10000 bytes arrive as 4096, 4096 and 1808. A file of exact
    // blocks ends with a read of 0 instead.
    if (got < sizeof block) break;
  }
  common::Fclose(std::move(stream));
  return bytes;
}

std::string UserName() {
  const std::uint16_t number = board::CurrentUser().number;
  // User number 0 means nobody is logged in and gives an empty name without a lookup.
  return number == 0 ? std::string() : std::string(board::Board().names.Name(number));
}

std::uint32_t SecondsLeft(std::uint32_t now) {
  const std::uint32_t end = board::Program().sessionEnd;
  // The comparison guards the unsigned subtraction: with end 100 and now 130 the result is 0, not
  // 4294967266.
  return end > now ? end - now : 0;
}

// The reply file a screen's ^O O opened, written a piece at a time; each
// piece is appended to the named file inside the system directory.
class ReplyFile {
 public:
  // False when the name is refused or the file cannot be created.
  bool Open(const std::string& name) {
    name_ = name;
    // Appending an empty text tests the name and creates the file, while text already in an
    // existing file stays.
    if (platform::WriteConfinedFile(".", name, "", platform::ConfinedWrite::kAppend)) return true;
    name_.reset();
    return false;
  }
  // No handle is held between writes, so closing only forgets the name.
  void Close() { name_.reset(); }
  bool IsOpen() const { return name_.has_value(); }
  void Write(const std::string& text) {
    // Without an open file the text is dropped, so callers may write without checking first.
    if (name_) (void)platform::WriteConfinedFile(".", *name_, text, platform::ConfinedWrite::kAppend);
  }

 private:
  std::optional<std::string> name_;
};

// One run over one screen. The main loop, operand reads and line reads all advance the same
// position, so bytes taken as an operand are not interpreted again.
class ScreenRun {
 public:
  explicit ScreenRun(std::string bytes) : bytes_(std::move(bytes)) {}

  // Interprets the screen; the name of the screen to chain to, if any.
  std::optional<std::string> Run() {
    term::OutputState& state = term::ProcessOutput().State();
    // An abort left over from earlier output would otherwise stop the loop before its first byte.
    state.outputAborted = false;
    while (pos_ < bytes_.size() && !state.outputAborted && !chain_) {
      const auto c = static_cast<std::uint8_t>(bytes_[pos_++]);
      // ^Z ends the screen only where a new byte is due; inside an operand or a command's line it
      // is read as data.
      if (c == kCtrlZ) break;
      Act(c);
    }
    reply_.Close();
    return chain_;
  }

 private:
  std::optional<std::uint8_t> NextByte() {
    if (pos_ >= bytes_.size()) return std::nullopt;
    return static_cast<std::uint8_t>(bytes_[pos_++]);
  }

  std::string ReadScreenLine() {
    std::string line;
    // Stops after the newline, which is consumed, or once 80 characters are kept; what follows
    // then stays for the main loop. Carriage returns are dropped and not counted.
    while (pos_ < bytes_.size() && line.size() < kScreenLineLimit) {
      const char c = bytes_[pos_++];
      if (c == '\n') break;
      if (c != '\r') line.push_back(c);
    }
    return line;
  }

  static void Show(std::uint8_t c) {
    term::Output& out = term::ProcessOutput();
    // The caller gets the byte mapped through the output table, while the local echo gets the
    // original.
    const std::uint8_t sent = out.Tables().outTable[c];
    out.SendTextBytes(std::span(&sent, 1));  // UTF-8 for a caller using that set
    board::EchoScreenByte(c);
  }

  void Act(std::uint8_t c) {
    term::Output& out = term::ProcessOutput();
    term::OutputState& state = out.State();
    switch (c) {
      case kCtrlA:
        state.linesLeft = static_cast<std::int16_t>(state.screenHeight - 1);
        out.PagePause();
        // An abort given at the pause ends only the pause; without this the main loop would stop
        // the screen. ^D does the same below.
        state.outputAborted = false;
        return;
      // Changes to the abort keys last until the screen ends, when EndDisplay restores the earlier
      // setting.
      case kCtrlB: out.SetAbortKeys(false); return;
      case kCtrlC: out.SetAbortKeys(true); return;
      case kCtrlD:
        out.PagePause();
        state.outputAborted = false;
        return;
      case kCtrlE: state.screenHeight = state.linesLeft = state.savedScreenHeight; return;
      case kCtrlF:
        // A screen that ends right after ^F or ^O has no selector byte, and the command is
        // ignored.
        if (const auto which = NextByte()) InsertValue(*which);
        return;
      case kCtrlG: term::Bell(); return;
      case kLineFeed: term::OutNewline(); return;
      // The zero height lasts until ^E or the end of the display brings the saved height back.
      case kCtrlK: state.screenHeight = state.linesLeft = 0; return;
      case kCtrlL: term::ClearScreen(); return;
      case kCtrlO:
        if (const auto which = NextByte()) Command(*which);
        return;
      default:
        // ESC passes so that ANSI sequences reach the caller. Other control bytes without a case
        // are dropped, among them the carriage return, so CR LF gives a single newline.
        if (c >= 32 || c == kEsc) Show(c);
        return;
    }
  }

  void InsertValue(std::uint8_t which) {
    const common::UserRecord& r = board::CurrentUser().user.record;
    const std::uint32_t now = platform::NowSeconds();
    // The selector is the raw byte after ^F, not a digit: 2 is ^B. An unknown one inserts nothing.
    switch (which) {
      case 2: term::OutStr(UserName()); return;
      case 4: term::OutStr(text::DateTimeText(now, false).substr(0, 8)); return;
      case 5: term::OutStr(std::to_string(r.LoginCount)); return;
      case 6: term::OutStr(external::SplitName(UserName()).first); return;
      case 7:
        // Drained first so that the pause falls after the preceding text has gone out.
        term::ProcessOutput().DrainOutput();
        platform::Delay(1000);
        return;
      case 11: term::OutStr(text::DurationText(now - Session().sessionStart, true)); return;
      case 12: term::OutStr(text::DateTimeText(now, true)); return;
      case 14:
        // Pending text goes out before DTR drops. Quit must not return, as the next case would
        // follow.
        term::ProcessOutput().DrainOutput();
        board::BoardLine().SetDTR(false);
        board::Quit(kExitSessionEnded);
      case 15: term::OutStr(text::DurationText(SecondsLeft(now), false)); return;
      case 16: term::OutStr(std::to_string(r.Level)); return;
      case 17: term::OutStr(text::DurationText(SecondsLeft(now), true)); return;
      case 18: term::OutStr(board::Board().system.record.BbsName); return;
      case 19: term::OutStr(text::DateText(r.LastOn)); return;
      case 20: {
        const std::string shortForm = text::DateTimeText(now, false);
        // The date case takes the first 8 characters of this form; this one skips the separator
        // after them. The size test keeps substr from throwing on a shorter text.
        term::OutStr(shortForm.size() > 9 ? shortForm.substr(9) : std::string());
        return;
      }
      case 21: term::OutStr(std::to_string(board::CurrentUser().number)); return;
      default: return;
    }
  }

  // The two characters after a level command as a number; nullopt when they
  // do not start with a digit.
  std::optional<int> LevelOperand() {
    std::string digits;
    // Both bytes are consumed whether or not they are digits, so the conditional text starts at
    // the third. "05" gives 5, "5x" gives 5 and "x5" gives nothing.
    for (int i = 0; i < 2; ++i)
      if (const auto b = NextByte()) digits.push_back(static_cast<char>(*b));
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end == digits.data()) return std::nullopt;
    return value;
  }

  // Shows the rest of the line when `show`, else reads past it.
  void ShowLineIf(bool show) {
    // Showing needs no work: the position stays put and the main loop interprets the rest of the
    // line, commands included. Conditions on one line therefore combine: "> 5" followed by "< 9",
    // written with two-character operands, shows the text to levels 6 to 8. A missing operand
    // counts as false and skips the line.
    if (!show) (void)ReadScreenLine();
  }

  void Command(std::uint8_t which) {
    const int level = board::CurrentUser().user.record.Level;
    switch (text::ToUpperChar(which)) {
      case '<': {
        const auto n = LevelOperand();
        ShowLineIf(n && level < *n);
        return;
      }
      case '=': {
        const auto n = LevelOperand();
        ShowLineIf(n && level == *n);
        return;
      }
      case '>': {
        const auto n = LevelOperand();
        ShowLineIf(n && level > *n);
        return;
      }
      case 'A': RunLine(ReadScreenLine()); return;
      case 'L': AskQuestion(ReadScreenLine()); return;
      case 'O': OpenReplyFile(ReadScreenLine()); return;
      case 'P': WritePersonalData(); return;
      // Ends the main loop as a caller's abort would; EndDisplay clears the flag afterwards.
      case 'Q': term::ProcessOutput().State().outputAborted = true; return;
      case 'R': Menu(ReadScreenLine()); return;
      case 'S': {
        std::string next = ReadScreenLine();
        // A name ends this screen at once, leaving the rest unshown; an empty name is ignored and
        // the screen goes on.
        if (!next.empty()) chain_ = std::move(next);
        return;
      }
      case 'T':
        // Starts the same screen over without its menu choice; a reply file stays open.
        pos_ = 0;
        menuChoice_.reset();
        return;
      case 'U': {
        const auto c = NextByte();
        // Letter case is ignored. Before any menu choice is made the line is skipped.
        ShowLineIf(c && menuChoice_ && text::ToUpperChar(*c) == text::ToUpperChar(*menuChoice_));
        return;
      }
      case 'X': {
        // The line is read before the write is tried, so without a reply file it is still consumed
        // and never appears on the screen.
        const std::string line = ReadScreenLine();
        reply_.Write(line + "\n");
        return;
      }
      default: return;
    }
  }

  static void RunLine(const std::string& line) {
    if (line.empty()) return;
    // A leading question mark asks to leave the program with an exit code instead of running
    // something.
    if (line[0] != '?') {
      (void)RunScreenProgram(line);
      return;
    }
    int errorlevel = 0;
    const char* first = line.data() + 1;
    const auto [end, ec] = std::from_chars(first, line.data() + line.size(), errorlevel);
    // "?70" is accepted; "?63", "?200" and "?x" are refused. Parsing stops at the first non-digit,
    // so text after the number does no harm.
    if (ec != std::errc() || end == first || errorlevel < kLowestErrorlevel || errorlevel > kHighestErrorlevel) {
      term::ProcessOutput().OutPrintf("%%%%%% Invalid errorlevel %hd.\n",
                                      static_cast<short>(ec == std::errc() ? errorlevel : 0));
      board::Quit(kExitBadErrorlevel);
    }
    // Has to be set before Quit, which does not come back; the refusal above relies on that too.
    board::Program().hangupAtLogout = false;
    board::Quit(errorlevel);
  }

  void AskQuestion(const std::string& line) {
    // The line has already been read by the caller, so without a reply file the question is passed
    // over unasked.
    if (!reply_.IsOpen()) return;
    const std::string prompt = line + " ";
    std::string reply;
    parser::Getln(reply, kReplyLimit, "cpr", {std::string_view(prompt)});
    // Question and answer form one line in the file.
    reply_.Write(prompt + reply + "\n");
  }

  void OpenReplyFile(const std::string& name) {
    // The previous file is closed first, so an empty name serves as a plain close and a failed
    // open leaves none open.
    reply_.Close();
    if (name.empty()) return;
    if (!reply_.Open(name)) term::ProcessOutput().OutPrintf("Could not create file '%s'\n", name.c_str());
  }

  void WritePersonalData() {
    if (!reply_.IsOpen()) return;
    const common::UserRecord& r = board::CurrentUser().user.record;
    // In CP437 the accented letter is a single byte, so every label is nine bytes wide and the
    // colons line up.
    reply_.Write(std::string("\n") + "Användare: "_cp437 + UserName() + "\nNamn     : " + r.RealName + "\n");
    reply_.Write("Adress   : " + r.Address1 + "\n         : " + r.Address2 + "\n         : " + r.Address3 +
                 "\n\nTelefon  : " + r.Phone + "\n\n");
  }

  void Menu(const std::string& accepted) {
    // With no accepted keys nothing could match, and the loop would not end.
    if (accepted.empty()) return;
    while (true) {
      const int key = parser::WaitPlainKey();
      // A lost carrier leaves the loop with the earlier choice unchanged, since no caller is there
      // to answer.
      if (term::ProcessOutput().State().carrierLost) return;
      // Enter is represented by '|': a list of "AB|" accepts it, and a later ^O U with '|' tests
      // for it.
      const std::uint8_t wanted = key == parser::kKeyEnter ? '|' : static_cast<std::uint8_t>(key);
      for (const char a : accepted) {
        if (text::ToUpperChar(static_cast<std::uint8_t>(a)) != text::ToUpperChar(wanted)) continue;
        menuChoice_ = wanted;
        if (key != parser::kKeyEnter) term::OutChar(static_cast<std::uint8_t>(key));
        return;
      }
      term::Bell();
    }
  }

  std::string bytes_;
  // Index of the next unread byte; it never passes the size of bytes_.
  std::size_t pos_ = 0;
  ReplyFile reply_;
  std::optional<std::uint8_t> menuChoice_;
  // Once set, it stops the main loop and becomes Run's result.
  std::optional<std::string> chain_;
};

// Every end of a display leaves the output as the screen found it.
void EndDisplay(bool abortKeysWereOn) {
  term::Output& out = term::ProcessOutput();
  term::OutputState& state = out.State();
  // Waiting output goes out under the screen's own abort-key setting; the flag is cleared after
  // that, so an abort does not reach later output.
  out.DrainOutput();
  out.SetAbortKeys(abortKeysWereOn);
  state.outputAborted = false;
  state.screenHeight = state.savedScreenHeight;
  board::EndScreenEcho();
  term::ResetColour(term::kSlotNormal);
}

}  // namespace

int ShowScreen(std::string_view name, bool reportMissing) {
  std::string current(name);
  while (true) {
    term::OutputState& state = term::ProcessOutput().State();
    // Tested before each screen, so a chain that loops forever still ends once the caller is gone.
    if (state.carrierLost) board::Quit(kExitSessionEnded);
    const bool abortKeysWereOn = state.abortKeysOn;
    const std::optional<std::filesystem::path> file = text::FindScreenFile(current);
    if (!file) {
      if (reportMissing) board::ShowLocalText("Can not find TXT\\" + current + ".ASC\r\n");
      // Also returned when a later screen of the chain is missing, even though earlier ones were
      // shown.
      return -1;
    }
    std::optional<std::string> chain = ScreenRun(ReadScreenFile(*file)).Run();
    EndDisplay(abortKeysWereOn);
    // 0 means the last screen of the chain has ended, whether it ran out, was aborted or quit.
    if (!chain) return 0;
    current = std::move(*chain);
  }
}

void InstallTextScreens() { text::InstallScreenDisplay(ShowScreen); }

}  // namespace kvix::session
