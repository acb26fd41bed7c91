// kvix/fidonet/attach_files.cpp: names checked one by one through the
// confined file routines, which open nothing outside the directory.
#include "kvix/fidonet/attach_files.h"

#include "platform/file/confined_files.h"

namespace kvix::fidonet {

// Walks the subject name by name, checks each against the attach directory and joins the accepted
// ones into a new subject. The first refused name ends the walk, and the partly built result is
// dropped with it.
std::variant<std::string, AttachRefusal> ResolveAttachNames(std::string_view subject,
                                                            const std::filesystem::path& attachDir,
                                                            std::size_t limit) {
  std::string resolved;
  std::size_t at = 0;
  while (at < subject.size()) {
    if (subject[at] == ' ') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(subject.find(' ', at), subject.size());
    const std::string_view name = subject.substr(at, end - at);
    at = end;
    // The name's form is tested first, so the directory is asked only about names that passed.
    if (platform::ConfinedNameProblem(name) || !platform::ConfinedFileExists(attachDir, name))
      return AttachRefusal{std::string(name)};
    std::string inside(name);
    for (char& c : inside)
      if (c == '\\') c = '/';
    std::string full = (attachDir / inside).lexically_normal().generic_string();
    if (!resolved.empty()) resolved += ' ';
    resolved += full;
  }
  if (resolved.empty()) return AttachRefusal{""};
  // The limit counts the resolved paths with their spaces, and this refusal carries the whole
  // subject, not a single name.
  if (resolved.size() > limit) return AttachRefusal{std::string(subject)};
  return resolved;
}

}  // namespace kvix::fidonet
