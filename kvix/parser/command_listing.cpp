// kvix/parser/command_listing.cpp: the menu of help groups and the list of
// commands. Rows above the user's level never show, and an aborted output
// stops the listing before the next name.
#include "kvix/parser/command_listing.h"

#include <string>

#include "kvix/parser/argument_objects.h"
#include "kvix/parser/ask_reply.h"
#include "kvix/parser/command_table.h"
#include "kvix/parser/line_editor.h"
#include "kvix/parser/word_match.h"
#include "kvix/board/current_user.h"
#include "kvix/text/format.h"
#include "kvix/text/number_reading.h"
#include "kvix/board/program_settings.h"
#include "kvix/text/std_message.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::parser {

using namespace platform::cp437_literals;

namespace {

// Prints the command table for the user, either one help group at a time or filtered by a typed
// name. Both commands share a two-column printer that counts what it has printed; that count
// decides whether headings, blank lines and totals appear. The output's abort flag is tested
// before each row, so a long listing stops early while its last line is still closed.
inline constexpr int kUnknownCommand = 2;
inline constexpr int kSecondColumn = 40;

bool Aborted() { return terminal::ProcessOutput().State().outputAborted; }
std::uint8_t Level() { return board::CurrentUser().user.record.Level; }

// Two names to a line: the first of a pair is padded to column 40.
class TwoColumns {
 public:
  void Add(const std::string& name) {
    terminal::OutStr(name);
    if (++count_ % 2 == 1) {
      terminal::AdvanceBlank(kSecondColumn - static_cast<int>(name.size()));
    } else {
      terminal::OutNewline();
    }
  }
  // Must follow the last Add: an odd count means a half-filled line is still open. With an even
  // count, zero included, nothing is printed.
  void Finish() const {
    if (count_ % 2 == 1) terminal::OutNewline();
  }
  int Count() const { return count_; }

 private:
  int count_ = 0;
};

void ShowCount(int count) {
  if (!Aborted()) terminal::OutPrintf("%d kommando%s.\n", count, count == 1 ? "" : "n");
}

}  // namespace

int ListGroup(std::uint16_t group) {
  TwoColumns columns;
  for (const CommandRecord& row : ActiveRows(CommandTable())) {
    if (Aborted()) break;
    if (row.group != group || row.level > Level()) continue;
    // The heading waits for the first row that passes the filter, so a group without commands for
    // this user prints nothing and returns 0.
    if (columns.Count() == 0) {
      const std::string& title = CommandGroups()[group].displayName;
      terminal::SetColour(terminal::kSlotHighlight);
      terminal::OutLine(title);
      terminal::SetColour(terminal::kSlotNormal);
      terminal::HLine(static_cast<int>(title.size()));
      terminal::OutNewline();
    }
    columns.Add(row.displayName);
  }
  columns.Finish();
  return columns.Count();
}

// With an argument one group is listed and the command ends; without one the menu returns after
// each group until an empty reply or a failed name lookup.
void MenuCommand(std::uint16_t) {
  const bool withArgument = !board::Program().argBuffer.empty();
  std::string reply = board::Program().argBuffer;
  while (true) {
    const auto groups = static_cast<int>(GroupCount());
    if (!withArgument) {
      for (int g = 0; g < groups; ++g) {
        terminal::OutPrintf(" %2d) %s\n", g + 1, CommandGroups()[static_cast<std::size_t>(g)].displayName.c_str());
      }
      terminal::OutNewline();
      const std::string prompt = text::Format("Välj 1-%d eller ge menynamn: "_cp437, groups);
      while (true) {
        reply = AskReply(prompt, 79, "cP");
        if (reply.empty()) return;
        if (reply.front() < '0' || reply.front() > '9') break;
        const auto n = text::ReadShort(reply);
        // Digits outside the range ask again, while any other text leaves the loop to be looked up
        // as a group name.
        if (n && *n >= 1 && *n <= groups) break;
      }
    }
    int group = -1;
    if (reply.front() >= '0' && reply.front() <= '9') {
      const auto n = text::ReadShort(reply);
      // This check is needed for a number from argBuffer, which never passed the loop above. The
      // menu counts from 1 and the groups from 0, so "3" selects group 2.
      if (!n || *n < 1 || *n > groups) return;
      group = *n - 1;
    } else {
      group = getObj(reply, kObjHelpGroup, kLookupInteractive);
      if (group < 0) return;
    }
    const int listed = ListGroup(static_cast<std::uint16_t>(group));
    if (listed > 0) {
      terminal::OutNewline();
      ShowCount(listed);
    }
    if (withArgument) return;
    terminal::ProcessOutput().PagePause();
    terminal::OutNewline();
  }
}

void ListCommandsCommand(std::uint16_t) {
  const std::string& argument = board::Program().argBuffer;
  if (argument.empty()) {
    for (std::uint16_t g = 0; g < GroupCount() && !Aborted(); ++g) {
      // The blank line depends on the count, so groups hidden from this user leave no gaps.
      if (ListGroup(g) > 0) terminal::OutNewline();
    }
    return;
  }
  TwoColumns columns;
  for (const CommandRecord& row : ActiveRows(CommandTable())) {
    if (Aborted()) break;
    // The filter goes through the table in its own order, so matches from different groups appear
    // together without headings.
    if (row.level > Level() || !StrMatch(row.matchName, argument)) continue;
    columns.Add(row.displayName);
  }
  if (columns.Count() == 0) {
    text::StdMessage(kUnknownCommand, true);
    return;
  }
  columns.Finish();
  terminal::OutNewline();
  ShowCount(columns.Count());
}

}  // namespace kvix::parser
