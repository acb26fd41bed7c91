// kvix/board/dos_path.h: paths in settings written DOS-style.
// "\" and "/" both separate, a drive prefix "C:" means nothing here and is
// dropped, and an empty directory setting is the system directory (the
// current directory while the board runs).
#pragma once

#include <filesystem>
#include <string_view>

namespace kvix::board {

std::filesystem::path DirectorySetting(std::string_view setting);

}  // namespace kvix::board
