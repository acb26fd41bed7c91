// tools/whole_file.h: a store file read whole, for the setup commands that
// change a few bytes of it and write it back beside itself.
// A file that is missing, cannot be read or is shorter than its size said
// gives nullopt: a command never works on part of a file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace tools {

std::optional<std::vector<std::byte>> ReadWholeFile(const std::filesystem::path& path);

}  // namespace tools
