// tools/store_check_command.h: `kvixsetup check DIR`, exit 0 only for a
// consistent store.
#pragma once

#include <filesystem>
#include <string>

namespace tools {

int CheckStoreCommand(const std::filesystem::path& dir, std::string& out, std::string& err);

}  // namespace tools
