// kvix/fidonet/attach_files.h: the files a file attach names, confined to
// the board's attach directory ("netmail.attachdir" in "dat/board.cfg").
// The tosser hands the names it finds in the subject to the mailer, which
// sends those files: a name outside the directory would send any file of
// the machine to anybody.
//
// Invariants:
//  1. Each name (separated by spaces) is taken relative to the attach
//     directory; absolute names, drive prefixes, ".." and links are refused,
//     and only an existing regular file is accepted.
//  2. The accepted subject holds every name resolved: the attach directory
//     joined with the name, as the tosser reads it from the system directory.
//  3. A refusal names the first name refused and changes nothing.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace kvix::fidonet {

struct AttachRefusal {
  std::string name;
};

// attachDir as the setting gives it (relative to the system directory, the
// current directory, or absolute). The resolved subject, or the refusal.
std::variant<std::string, AttachRefusal> ResolveAttachNames(std::string_view subject,
                                                            const std::filesystem::path& attachDir,
                                                            std::size_t limit);

}  // namespace kvix::fidonet
