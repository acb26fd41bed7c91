// The directories a caller's file names stay in, as "dat/board.cfg" sets
// them ("dir.save", "dir.pick"; "files" in the system directory by default).
#include "kvix/writing/file_areas.h"

#include "common/board_options.h"
#include "kvix/board/program_settings.h"
#include "platform/file/confined_files.h"
#include "platform/file/private_directory.h"

namespace kvix::writing {

FileAreas& SessionFileAreas() {
  // Read once, in the system directory the board runs in; a broken file
  // gives the defaults, as every other reader of the options does.
  static FileAreas areas = [] {
    const common::BoardOptions options = common::ReadBoardOptions(".");
    return FileAreas{options.saveDir, options.pickDir, options.printerCommand};
  }();
  return areas;
}

bool FreePaths() { return board::Program().linePort == 0; }

std::optional<std::string> ReadUserFile(const std::filesystem::path& area, std::string_view name,
                                        std::size_t limit) {
  if (FreePaths()) return platform::ReadRegularFile(std::filesystem::path(name), limit);
  return platform::ReadConfinedFile(area, name, limit);
}

}  // namespace kvix::writing
