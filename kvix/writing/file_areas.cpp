// kvix/writing/file_areas.cpp: the directories a caller's file names stay in.
#include "kvix/writing/file_areas.h"

#include "kvix/board/program_settings.h"
#include "platform/file/confined_files.h"
#include "platform/file/private_directory.h"

namespace kvix::writing {

FileAreas& SessionFileAreas() {
  static FileAreas areas;
  return areas;
}

bool FreePaths() { return board::Program().linePort == 0; }

std::optional<std::string> ReadUserFile(const std::filesystem::path& area, std::string_view name,
                                        std::size_t limit) {
  if (FreePaths()) return platform::ReadRegularFile(std::filesystem::path(name), limit);
  return platform::ReadConfinedFile(area, name, limit);
}

}  // namespace kvix::writing
