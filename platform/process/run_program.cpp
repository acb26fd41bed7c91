// platform/process/run_program.cpp: fork/execv/waitpid behind RunProgram.
// The child is waited for before RunProgram returns, so no zombie is left,
// and no shell ever sees the words of a command.
#include "platform/process/run_program.h"

#include <fcntl.h>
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

namespace {

// A file nobody else can open: unnamed from the start where the file
// system allows, otherwise named for a moment and unlinked at once.
int UnnamedFile() {
  const int fd = ::open(P_tmpdir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = std::string(P_tmpdir) + "/kvix-input-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

// Runs the program with `input` on standard input and the other two
// standard descriptors on /dev/null when `input` is given.
int Run(const Command& command, const std::optional<std::string_view>& input) {
  const auto file = FindProgram(command.program);
  if (!file) return -1;
  int inputFd = -1;
  if (input) {
    inputFd = UnnamedFile();
    if (inputFd < 0) return -1;
    std::string_view rest = *input;
    while (!rest.empty()) {
      const ssize_t n = ::write(inputFd, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(inputFd);
        return -1;
      }
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::lseek(inputFd, 0, SEEK_SET) != 0) {
      ::close(inputFd);
      return -1;
    }
  }
  std::vector<std::string> words;
  words.push_back(command.program);
  words.insert(words.end(), command.args.begin(), command.args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) {
    if (inputFd >= 0) ::close(inputFd);
    return -1;
  }
  if (child == 0) {
    if (inputFd >= 0) {
      const int nowhere = ::open("/dev/null", O_WRONLY);
      if (nowhere < 0 || ::dup2(inputFd, 0) < 0 || ::dup2(nowhere, 1) < 0 || ::dup2(nowhere, 2) < 0) ::_exit(127);
    }
    ::execv(file->c_str(), argv.data());
    ::_exit(127);  // only reached when exec failed
  }
  if (inputFd >= 0) ::close(inputFd);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (!WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  return code;
}

}  // namespace

int RunProgram(const Command& command) { return Run(command, std::nullopt); }

int RunProgramOnInput(const Command& command, std::string_view input) { return Run(command, input); }

}  // namespace platform
