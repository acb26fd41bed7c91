// kvix/external/external_command_file.cpp: "extcmd.cfg" line by line, item
// by item.
#include "kvix/external/external_command_file.h"

#include <charconv>

namespace kvix::external {
namespace {

// Text goes in as one view and comes out as a group plus its commands. The reader cuts off a line
// at a time, trims it and gives it to the group parser until a group exists, then to the command
// parser. Both parsers pull items from a cursor that only moves forward, so the order of their
// calls is the order of items in the line. Each returns a whole record or nothing, and nothing
// ends the reading with that line's number, keeping what was read before it.
constexpr std::size_t kLineUse = 132;
constexpr int kLowestLevel = 1, kHighestLevel = 10;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSeparator(char c) { return IsBlank(c) || c == ','; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

class Items {
 public:
  explicit Items(std::string_view line) : rest_(line) {}
  std::optional<unsigned> Number() {
    Skip();
    unsigned value = 0;
    // An unsigned from_chars takes no sign and reports overflow, so "-1" and a number too large
    // for unsigned both fail here.
    const auto [end, ec] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), value);
    if (ec != std::errc() || end == rest_.data()) return std::nullopt;
    rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
    // A number must end at a separator or at the end of the line: "7," passes, "7x" does not.
    if (!rest_.empty() && !IsSeparator(rest_.front())) return std::nullopt;
    return value;
  }
  std::optional<std::string> Quoted() {
    Skip();
    if (rest_.empty() || rest_.front() != '"') return std::nullopt;
    const std::size_t close = rest_.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    // No escape exists for a quote inside a text. With "ab" in quotes, close is 3 and two
    // characters are taken; an empty pair gives an empty text, which is accepted.
    std::string text(rest_.substr(1, close - 1));
    rest_.remove_prefix(close + 1);
    return text;
  }
  bool AtEnd() {
    Skip();
    return rest_.empty();
  }

 private:
  void Skip() {
    while (!rest_.empty() && IsSeparator(rest_.front())) rest_.remove_prefix(1);
  }
  std::string_view rest_;
};

std::optional<ExternalGroup> GroupLine(std::string_view line) {
  Items items(line);
  std::optional<std::string> display = items.Quoted();
  std::optional<std::string> match = display ? items.Quoted() : std::nullopt;
  if (!match || !items.AtEnd()) return std::nullopt;
  return ExternalGroup{std::move(*display), std::move(*match)};
}

std::optional<ExternalCommand> CommandLine(std::string_view line) {
  Items items(line);
  const std::optional<unsigned> number = items.Number();
  if (!number || *number > kExternalNumberLimit) return std::nullopt;
  const std::optional<unsigned> level = items.Number();
  if (!level || *level < kLowestLevel || *level > kHighestLevel) return std::nullopt;
  std::optional<std::string> display = items.Quoted();
  std::optional<std::string> match = display ? items.Quoted() : std::nullopt;
  if (!match || !items.AtEnd()) return std::nullopt;
  return ExternalCommand{static_cast<std::uint16_t>(*number), static_cast<std::uint8_t>(*level),
                         std::move(*display), std::move(*match)};
}

std::size_t PoolBytes(std::string_view a, std::string_view b) { return a.size() + 1 + b.size() + 1; }

}  // namespace

ExternalCommandFile ReadExternalCommandFile(std::string_view text) {
  ExternalCommandFile file;
  std::size_t poolUsed = 0;
  int lineNumber = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline takes all that is left, which ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    // The cut comes before the trimming, so leading blanks use up part of the 132 characters.
    line = Trimmed(line.substr(0, kLineUse));
    if (line.empty() || line.front() == ';') continue;
    if (!file.group) {
      file.group = GroupLine(line);
      if (!file.group) {
        file.badLine = lineNumber;
        return file;
      }
      poolUsed += PoolBytes(file.group->displayName, file.group->matchName);
    } else {
      // Tested before parsing, so a faulty 21st command sets no badLine; comments after the 20th
      // are still skipped.
      if (file.commands.size() >= kExternalCommandLimit) return file;
      std::optional<ExternalCommand> command = CommandLine(line);
      if (!command) {
        file.badLine = lineNumber;
        return file;
      }
      poolUsed += PoolBytes(command->displayName, command->matchName);
      file.commands.push_back(std::move(*command));
    }
    // Tested after storing, so the line that passes the limit stays in the result.
    if (poolUsed > kExternalTextLimit) return file;
  }
  return file;
}

}  // namespace kvix::external
