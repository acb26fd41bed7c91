// hook/hook_config.cpp: reading "HOOK.CFG" through one table of keys, each row
// naming its kind (number, yes/no, text). The first value that does not fit its
// row ends the reading with an error naming its line, key and value; no
// half-read settings are returned.
#include "hook/hook_config.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/file/file_system.h"

namespace hook {
namespace {

// A line is read as the DOS line reader did: at most this many characters,
// the rest of a longer line becomes the next line.
constexpr std::size_t kLinePiece = 79;
constexpr std::size_t kTextLimit = 40;
constexpr std::size_t kBannerLimit = 79;

enum class Kind { kNumber, kYesNo, kText };

struct KeyRow {
  std::string_view key;
  Kind kind;
  std::size_t limit;  // texts only
};

// In the order of the field numbers (1-based position).
constexpr std::array<KeyRow, 16> kKeys{{
    {"Baudrate", Kind::kNumber, 0},    {"Port", Kind::kNumber, 0},
    {"Locked", Kind::kYesNo, 0},       {"Banner", Kind::kText, kBannerLimit},
    {"ModemInit", Kind::kText, kTextLimit}, {"OK", Kind::kText, kTextLimit},
    {"RING", Kind::kText, kTextLimit}, {"NO CARRIER", Kind::kText, kTextLimit},
    {"Handshake", Kind::kYesNo, 0},    {"AnswerStr", Kind::kText, kTextLimit},
    {"MakeBusyStr", Kind::kText, kTextLimit}, {"ModemDelay", Kind::kNumber, 0},
    {"Timeout", Kind::kNumber, 0},     {"CONNECT", Kind::kText, kTextLimit},
    {"ERROR", Kind::kText, kTextLimit}, {"ScreenSaver", Kind::kNumber, 0},
}};

constexpr std::array<std::uint16_t, 8> kSpeeds{300, 1200, 2400, 4800, 9600, 19200, 38400, 57600};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

const KeyRow* FindKey(std::string_view key) {
  for (const KeyRow& row : kKeys)
    if (row.key == key) return &row;
  return nullptr;
}

// The value of the leading digits with an optional sign; anything else is 0.
// Saturates instead of wrapping, so a huge value fails its range check.
std::int64_t LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::int64_t value = 0;
  constexpr std::int64_t kCap = std::numeric_limits<std::int32_t>::max();
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    value = std::min(kCap, value * 10 + (text[i] - '0'));
  return negative ? -value : value;
}

// A number the file gives for a 16-bit field: nullopt when it does not fit,
// rather than the wrapped value a negative number would become.
std::optional<std::uint16_t> Number16(std::string_view text) {
  const std::int64_t value = LeadingNumber(text);
  if (value < 0 || value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

std::optional<bool> YesNo(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  if (c == 'Y') return true;
  if (c == 'N') return false;
  return std::nullopt;
}

bool IsSpeed(std::uint16_t value) {
  for (std::uint16_t s : kSpeeds)
    if (s == value) return true;
  return false;
}

// Stores one recognised setting; false when its value fails the check.
bool Store(const KeyRow& row, const std::string& value, HookSettings& s) {
  const std::string_view key = row.key;
  if (row.kind == Kind::kText) {
    if (value.size() > row.limit) return false;
    if (key == "Banner") s.Banner = value;
    else if (key == "ModemInit") s.ModemInit = value;
    else if (key == "OK") s.OK = value;
    else if (key == "RING") s.RING = value;
    else if (key == "NO CARRIER") s.NoCarrier = value;
    else if (key == "AnswerStr") s.AnswerStr = value;
    else if (key == "MakeBusyStr") s.MakeBusyStr = value;
    else if (key == "CONNECT") s.CONNECT = value;
    else if (key == "ERROR") s.ERROR = value;
    return true;
  }
  if (row.kind == Kind::kYesNo) {
    const auto on = YesNo(value);
    if (!on) return false;
    (key == "Locked" ? s.Locked : s.Handshake) = *on;
    return true;
  }
  const auto number = Number16(value);
  if (!number) return false;
  if (key == "Baudrate") {
    if (!IsSpeed(*number)) return false;
    s.Baudrate = *number;
    return true;
  }
  if (key == "Port") {
    if (*number < 1 || *number > 4) return false;
    s.Port = *number;
    return true;
  }
  if (*number == 0) return false;
  if (key == "ModemDelay") s.ModemDelayMs = std::uint32_t{*number} * 100u;
  else if (key == "Timeout") s.Timeout = *number;
  else s.ScreenSaver = *number;
  return true;
}

// Splits the file into the lines the DOS reader saw: CR LF and LF end a
// line, Ctrl-Z ends the file, and a piece of 79 characters without a line
// end is a line of its own (so the line end right after it reads as an
// empty line, counted like any other).
std::vector<std::string> ReadPieces(std::string_view text) {
  std::vector<std::string> lines;
  std::string piece;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\x1a') break;
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    open = true;
    if (c == '\n') {
      lines.push_back(std::move(piece));
      piece.clear();
      open = false;
      continue;
    }
    piece.push_back(c);
    if (piece.size() == kLinePiece) {
      lines.push_back(std::move(piece));
      piece.clear();
      open = false;
    }
  }
  if (open) lines.push_back(std::move(piece));
  return lines;
}

}  // namespace

std::string DescribeProblem(const HookConfigProblem& problem) {
  if (problem.notOpened) return std::string("% Could not open ") + kHookConfigName + "\r\n";
  return std::string("% Error in ") + kHookConfigName + " line " + std::to_string(problem.error.line) +
         "\r\n  Field " + problem.error.key + ", argument: " + problem.error.value + "\r\n";
}

std::optional<ConfigLine> SplitConfigLine(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i == line.size() || line[i] == ';') return std::nullopt;
  const std::size_t keyEnd = std::min(line.find_first_of(":=", i), line.size());
  ConfigLine result;
  result.key = std::string(line.substr(i, keyEnd - i));
  i = keyEnd;
  while (i < line.size() && (IsBlank(line[i]) || line[i] == '=' || line[i] == ':' || line[i] == ';')) ++i;
  const std::size_t valueEnd = std::min(line.find(';', i), line.size());
  result.value = std::string(line.substr(i, valueEnd - i));
  return result;
}

std::variant<HookSettings, HookConfigError> ParseHookConfig(std::string_view text) {
  HookSettings settings;
  std::size_t number = 0;
  for (const std::string& line : ReadPieces(text)) {
    ++number;
    const auto split = SplitConfigLine(line);
    if (!split) continue;
    const KeyRow* row = FindKey(split->key);
    if (row == nullptr) continue;
    if (!Store(*row, split->value, settings)) return HookConfigError{number, split->key, split->value};
  }
  return settings;
}

std::variant<HookSettings, HookConfigProblem> ReadHookConfig(const std::filesystem::path& dir) {
  HookConfigProblem problem;
  problem.notOpened = true;
  const auto path = platform::FindFileIgnoringCase(dir / kHookConfigName);
  if (!path) return problem;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return problem;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto parsed = ParseHookConfig(text);
  if (auto* error = std::get_if<HookConfigError>(&parsed)) {
    problem.notOpened = false;
    problem.error = std::move(*error);
    return problem;
  }
  return std::get<HookSettings>(std::move(parsed));
}

}  // namespace hook
