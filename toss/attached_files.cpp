// toss/attached_files.cpp: each name held against the attach directory by
// the confined file routines, which open nothing outside it.
#include "toss/attached_files.h"

#include "platform/file/confined_files.h"

namespace toss {
namespace {

// The attach directory as the board puts it in front of each name: in
// normal form, ending in "/" ("" for the system directory itself).
std::string NamePrefix(const std::filesystem::path& attachDir) {
  std::string prefix = (attachDir / "").lexically_normal().generic_string();
  if (prefix == "." || prefix == "./") return {};
  if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  return prefix;
}

}  // namespace

std::optional<std::string> RefusedAttachName(std::string_view subject,
                                             const std::filesystem::path& attachDir) {
  const std::string prefix = NamePrefix(attachDir);
  bool named = false;
  std::size_t at = 0;
  while (at < subject.size()) {
    if (subject[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(subject.find(' ', at), subject.size());
    const std::string_view name = subject.substr(at, end - at);
    at = end;
    named = true;
    if (!name.starts_with(prefix)) return std::string(name);
    const std::string_view inside = name.substr(prefix.size());
    if (platform::ConfinedNameProblem(inside) || !platform::ConfinedFileExists(attachDir, inside))
      return std::string(name);
  }
  if (!named) return std::string();
  return std::nullopt;
}

}  // namespace toss
