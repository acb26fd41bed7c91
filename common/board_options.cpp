// common/board_options.cpp: the "key = value" lines of "dat/board.cfg";
// blank lines and lines starting with "#" are comments.
#include "common/board_options.h"

#include <fstream>
#include <sstream>

namespace common {
namespace {

// Turns the settings text into a BoardOptions and back. Decoding cuts the text into trimmed lines,
// splits each at its first "=" and stores the value in the field its key names. It fills a working
// copy that is handed over only when no line was refused, and its result is the error text, so an
// empty optional means success. Encoding uses the same key constants and name functions, which
// keeps the spellings of both directions together.
constexpr std::string_view kLoginCharsetKey = "login.charset";
constexpr std::string_view kAttachDirKey = "netmail.attachdir";
constexpr std::string_view kSaveDirKey = "dir.save";
constexpr std::string_view kPickDirKey = "dir.pick";
constexpr std::string_view kTossOutboundKey = "toss.outbound";
constexpr std::string_view kPrinterCommandKey = "printer.command";

// "\r" is dropped only at the end: the file is read in binary mode, so a CRLF line still carries
// it after the split at "\n". The result is a view into the caller's text.
std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string_view LoginCharsetName(LoginCharset set) {
  switch (set) {
    case LoginCharset::kAscii: return "ascii";
    case LoginCharset::kUtf8: return "utf-8";
    case LoginCharset::kAuto: break;
  }
  return "auto";
}

// Compares with what LoginCharsetName returns, exactly and by case, so "UTF-8" gives nullopt. A
// new enumerator has to join this list as well, or its name is refused on reading.
std::optional<LoginCharset> LoginCharsetNamed(std::string_view name) {
  for (const LoginCharset set : {LoginCharset::kAscii, LoginCharset::kUtf8, LoginCharset::kAuto})
    if (name == LoginCharsetName(set)) return set;
  return std::nullopt;
}

std::string_view TossOutboundName(TossOutbound outbound) {
  switch (outbound) {
    case TossOutbound::kAttach: return "attach";
    case TossOutbound::kFlow: return "flow";
    case TossOutbound::kBoth: break;
  }
  return "both";
}

std::optional<TossOutbound> TossOutboundNamed(std::string_view name) {
  for (const TossOutbound o : {TossOutbound::kBoth, TossOutbound::kAttach, TossOutbound::kFlow})
    if (name == TossOutboundName(o)) return o;
  return std::nullopt;
}

std::optional<std::string> DecodeBoardOptions(std::string_view text, BoardOptions& options) {
  // Starts at the defaults, so a key absent from the text gets its default whatever options held
  // before. A repeated key keeps its last value.
  BoardOptions read;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    if (line.empty() || line.front() == '#') continue;
    // Only the first "=" splits, so a value may contain more: "printer.command = lp -o a=b" keeps
    // "lp -o a=b".
    const std::size_t equals = line.find('=');
    const std::string where = std::string(kBoardOptionsFile) + " line " + std::to_string(number);
    if (equals == std::string_view::npos) return where + ": no \"=\"";
    const std::string_view key = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    if (std::string* dir = DirectoryOption(read, key)) {
      if (value.empty()) return where + ": " + std::string(key) + " needs a directory";
      *dir = std::string(value);
      continue;
    }
    // Unlike a directory, an empty value is accepted here, since it means no printer.
    if (key == kPrinterCommandKey) {
      read.printerCommand = std::string(value);
      continue;
    }
    if (key == kTossOutboundKey) {
      const std::optional<TossOutbound> outbound = TossOutboundNamed(value);
      if (!outbound) return where + ": " + std::string(key) + " is both, attach or flow";
      read.tossOutbound = *outbound;
      continue;
    }
    if (key != kLoginCharsetKey) return where + ": unknown key " + std::string(key);
    const std::optional<LoginCharset> set = LoginCharsetNamed(value);
    if (!set) return where + ": " + std::string(key) + " is ascii, utf-8 or auto";
    read.loginCharset = *set;
  }
  // Reached only when every line was accepted; an earlier return leaves the caller's options
  // untouched.
  options = read;
  return std::nullopt;
}

std::string EncodeBoardOptions(const BoardOptions& options) {
  return std::string(kLoginCharsetKey) + " = " + std::string(LoginCharsetName(options.loginCharset)) + "\n" +
         std::string(kAttachDirKey) + " = " + options.attachDir + "\n" + std::string(kSaveDirKey) + " = " +
         options.saveDir + "\n" + std::string(kPickDirKey) + " = " + options.pickDir + "\n" +
         std::string(kTossOutboundKey) + " = " + std::string(TossOutboundName(options.tossOutbound)) + "\n" +
         std::string(kPrinterCommandKey) + " = " + options.printerCommand + "\n";
}

std::string* DirectoryOption(BoardOptions& options, std::string_view key) {
  if (key == kAttachDirKey) return &options.attachDir;
  if (key == kSaveDirKey) return &options.saveDir;
  if (key == kPickDirKey) return &options.pickDir;
  return nullptr;
}

BoardOptions ReadBoardOptions(const std::filesystem::path& dir) {
  BoardOptions options;
  std::ifstream in(dir / kBoardOptionsFile, std::ios::binary);
  if (!in) return options;
  std::ostringstream text;
  text << in.rdbuf();
  BoardOptions read;
  // The decoder returns an error text on failure, so the negation selects success.
  if (!DecodeBoardOptions(text.str(), read)) options = read;
  return options;
}

}  // namespace common
