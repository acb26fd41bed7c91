// toss/netmail_directory.h: the netmail directory, "<dir><n>.MSG" files,
// as the tosser lists and adds to it.
//
// Invariants between any two calls:
//  1. A file is only ever created new: the name is taken with an exclusive
//     create, so a file the mailer or an earlier run left is never truncated
//     or overwritten; a taken number steps on to the next.
//  2. Numbers rise: the first write of a run finds the highest number among
//     the "*.MSG" files there, and every new file gets a higher one.
//  3. A new file holds its header and whole text when Write returns; a file
//     that cannot be written is a fatal error of the file layer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toss/stored_message.h"

namespace toss {

class NetmailDirectory {
 public:
  // `directory` is a path prefix ("" or ending in "/").
  explicit NetmailDirectory(std::string directory) : directory_(std::move(directory)) {}

  // The "*.MSG" files (any case), lowest number first, names that are not
  // numbers after them in name order.
  std::vector<std::filesystem::path> Files() const;

  // Creates the next numbered file with the header and text. Returns its path.
  std::filesystem::path Write(const StoredMessageHeader& header, std::string_view text);

 private:
  std::string directory_;
  std::optional<std::uint32_t> highest_;  // found at the first write
};

// The number a stored message's name stands for, or nullopt ("12.MSG" -> 12).
std::optional<std::uint32_t> StoredMessageNumber(const std::filesystem::path& path);

}  // namespace toss
