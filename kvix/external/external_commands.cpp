// kvix/external/external_commands.cpp: "extcmd.cfg" into the command table.
#include "kvix/external/external_commands.h"

#include <optional>
#include <string>

#include "common/fatal_report.h"
#include "kvix/board/exit_codes.h"
#include "kvix/board/quit.h"
#include "kvix/external/external_command_file.h"
#include "kvix/parser/command_table.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/screen_display.h"
#include "platform/file/file_system.h"
#include "platform/file/private_directory.h"

namespace kvix::external {
namespace {

// Loading turns the parsed file into a group name and rows of the command table, and all rows
// share one routine. That routine tells them apart by the number it gets as its argument, which
// selects the text screen to show: 7 shows "EXTERN7". A missing file leaves the table untouched.
constexpr std::size_t kFileLimit = 1 << 20;

}  // namespace

void ExternalCommandCommand(std::uint16_t arg) {
  (void)text::ShowSessionScreen("EXTERN" + std::to_string(arg), /*reportMissing=*/true);
}

void LoadExternalCommands() {
  const std::optional<std::filesystem::path> path = platform::FindFileIgnoringCase(kExternalCommandFileName);
  if (!path) return;
  const std::optional<std::string> text = platform::ReadRegularFile(*path, kFileLimit);
  if (!text) {
    terminal::OutErrPrintf("File '%s'", kExternalCommandFileName);
    common::ReportError("Fopen", "fopen", board::kExitFatal, common::CurrentPolicy().fileModule,
                        common::CurrentPolicy().fopen.line);
  }
  const ExternalCommandFile file = ReadExternalCommandFile(*text);
  // The group and the rows before a faulty line are entered first; badLine is looked at only
  // afterwards.
  if (file.group) parser::SetExternalGroup(file.group->displayName, file.group->matchName);
  for (const ExternalCommand& c : file.commands)
    parser::AddExternalRow(c.number, c.level, c.displayName, c.matchName, ExternalCommandCommand);
  if (file.badLine == 0) return;
  // Six percent signs in the format print as three.
  terminal::OutErrPrintf("%%%%%% Error in %s, line %d.\n", kExternalCommandFileName, file.badLine);
  // The group's names are emptied before the run is ended, since they were set above even for a
  // faulty file.
  parser::SetExternalGroup("", "");
  board::Quit(board::kExitBadStore);
}

}  // namespace kvix::external
