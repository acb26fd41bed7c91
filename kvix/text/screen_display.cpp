// kvix/text/screen_display.cpp: finding a text screen in "TXT" (any case),
// the ANSI form only for a terminal with colours in the IBM set, shown up
// to its end-of-file mark.
#include "kvix/text/screen_display.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "kvix/board/startup_output.h"
#include "kvix/terminal/process_output.h"
#include "platform/file/file_system.h"

namespace kvix::text {
namespace {

namespace fs = std::filesystem;
namespace term = kvix::terminal;

// Finds a screen file, picks the form that suits the terminal and sends its bytes to the terminal
// output. ShowSessionScreen passes the request to an installed display, or else to
// ShowPlainScreen, which gets its file from FindScreenFile. ShowPlainText stands apart: it takes a
// path, and its loop heeds the abort flag in the shared output state.
constexpr char kEsc = 27;
constexpr char kEndOfScreen = 26;

// A local static is built at first use, so installing works however early it happens; an empty
// function means nothing is installed.
ScreenDisplay& InstalledDisplay() {
  static ScreenDisplay display;
  return display;
}

std::optional<fs::path> FindScreen(const std::string& fileName) {
  for (const char* dir : {"TXT", "txt"}) {
    const fs::path candidate = fs::path(dir) / fileName;
    if (platform::Exists(candidate)) return candidate;
    if (auto found = platform::FindFileIgnoringCase(candidate)) return found;
  }
  return std::nullopt;
}

bool WantsAnsiScreen() {
  const term::TerminalSettings& t = term::ProcessOutput().Terminal();
  return (t.TermFlags & (term::kTermColours | term::kTermAttributes)) != 0 && t.Charset == term::kCharsetIbm;
}

void ShowBytes(std::string_view text) {
  for (const char c : text) {
    if (c == kEndOfScreen) return;
    if (c == '\n') {
      term::OutNewline();
      continue;
    }
    // Made unsigned before the comparison: where char is signed, a letter such as 86h would be
    // negative and dropped as a control code. Carriage returns do fall below 32 and vanish;
    // OutNewline has already made the line end.
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte < 32 && c != kEsc) continue;
    term::OutChar(byte);
  }
}

std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

int ShowPlainScreen(std::string_view name, bool reportMissing) {
  const std::optional<fs::path> file = FindScreenFile(name);
  if (!file) {
    if (reportMissing) board::ShowLocalText("Can not find TXT\\" + std::string(name) + ".ASC\r\n");
    return -1;
  }
  ShowBytes(ReadWhole(*file));
  // ANSI sequences in the screen may have left another colour selected, and an abort flag left set
  // would stop a later ShowPlainText before its first byte.
  term::ResetColour(term::kSlotNormal);
  term::ProcessOutput().State().outputAborted = false;
  return 0;
}

}  // namespace

std::optional<fs::path> FindScreenFile(std::string_view name) {
  std::optional<fs::path> file;
  if (WantsAnsiScreen()) file = FindScreen(std::string(name) + ".ANS");
  if (!file) file = FindScreen(std::string(name) + ".ASC");
  return file;
}

void InstallScreenDisplay(ScreenDisplay display) { InstalledDisplay() = std::move(display); }

int ShowSessionScreen(std::string_view name, bool reportMissing) {
  if (InstalledDisplay()) return InstalledDisplay()(name, reportMissing);
  return ShowPlainScreen(name, reportMissing);
}

bool ShowPlainText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    term::ProcessOutput().OutErrPrintf("File '%s' not found.\n", file.string().c_str());
    return false;
  }
  term::OutputState& state = term::ProcessOutput().State();
  // c stays an int so that byte FFh (255) differs from EOF. The state is held by reference, so an
  // abort raised while a character goes out ends the loop at the next turn.
  for (int c = in.get(); c != EOF && c != kEndOfScreen && !state.outputAborted; c = in.get()) {
    if (c == '\r') continue;
    term::OutChar(static_cast<std::uint8_t>(c));
  }
  term::ProcessOutput().DrainOutput();
  return true;
}

}  // namespace kvix::text
