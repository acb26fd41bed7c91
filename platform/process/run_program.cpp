// platform/process/run_program.cpp: fork/execv/waitpid behind RunProgram.
// The child is waited for before RunProgram returns, so no zombie is left,
// and no shell ever sees the words of a command.
#include "platform/process/run_program.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {

bool IsExecutableFile(const std::filesystem::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// "HOOK.EXE" -> "hook"; names without a DOS extension have no alternative.
std::optional<std::string> DosAlternative(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  std::string ext(name.substr(dot + 1));
  for (char& c : ext) c = static_cast<char>(c | 0x20);
  if (ext != "exe" && ext != "com" && ext != "bat") return std::nullopt;
  // Only the file's own name: the directories of a path keep their case.
  const std::size_t slash = name.rfind('/');
  const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
  if (dot < start) return std::nullopt;
  std::string base(name.substr(0, dot));
  for (std::size_t i = start; i < base.size(); ++i)
    if (base[i] >= 'A' && base[i] <= 'Z') base[i] = static_cast<char>(base[i] - 'A' + 'a');
  return base;
}

std::string PathAtStart() {
  const char* path = std::getenv("PATH");
  return path ? path : "/usr/bin:/bin";
}

// Read before main runs, so nothing the program does later changes it.
const std::string startupPath = PathAtStart();

std::optional<std::filesystem::path> SearchPath(std::string_view name) {
  std::string_view dirs = StartupPath();
  while (true) {
    const std::size_t colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    if (!dir.empty() && dir.front() == '/' && IsExecutableFile(candidate)) return candidate;
    if (colon == std::string_view::npos) return std::nullopt;
    dirs.remove_prefix(colon + 1);
  }
}

std::optional<std::filesystem::path> FindOne(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    if (IsExecutableFile(name)) return std::filesystem::path(name);
    return std::nullopt;
  }
  return SearchPath(name);
}

}  // namespace

const std::string& StartupPath() { return startupPath; }

std::optional<std::filesystem::path> FindProgram(std::string_view name) {
  if (auto found = FindOne(name)) return found;
  if (auto alt = DosAlternative(name)) return FindOne(*alt);
  return std::nullopt;
}

int RunProgram(const Command& command) {
  const auto file = FindProgram(command.program);
  if (!file) return -1;
  std::vector<std::string> words;
  words.push_back(command.program);
  words.insert(words.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::execv(file->c_str(), argv.data());
    ::_exit(127);  // only reached when exec failed
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (!WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  return code;
}

}  // namespace platform
