// platform/file/file_system.cpp: name operations over POSIX calls.
// Names differing only in ASCII case are the same name when a provided file
// is looked for, the exact name first; failures leave errno set.
#include "platform/file/file_system.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Tests, changes and lists names through POSIX calls, reporting failure as false or nullopt. The
// lookup that ignores case builds on the rest: it tries the exact name, then lists the directory
// and compares names folded here. Folding touches only A to Z, so the result does not depend on
// the locale and bytes outside ASCII must match exactly.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

bool ChangeOwnerWrite(const std::filesystem::path& path, bool writable) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  // Read-only clears the write bit of owner, group and others, but writable gives back the owner's
  // alone: 0664 becomes 0444, then 0644.
  mode = writable ? (mode | S_IWUSR) : (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
  return ::chmod(path.c_str(), mode) == 0;
}

}  // namespace

bool Exists(const std::filesystem::path& path) {
  struct stat st {};
  // stat follows links, so a link whose target is missing counts as not existing.
  return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool RemoveFile(const std::filesystem::path& path) { return ::unlink(path.c_str()) == 0; }

bool RenameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  // An existing file at the target is replaced in one step; a rename across file systems fails.
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool MakeReadOnly(const std::filesystem::path& path) { return ChangeOwnerWrite(path, false); }
bool MakeWritable(const std::filesystem::path& path) { return ChangeOwnerWrite(path, true); }

bool IsReadOnly(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

bool MakeDirectories(const std::filesystem::path& path) {
  if (IsDirectory(path)) return true;
  const std::filesystem::path parent = path.parent_path();
  // Parents come first: "a/b/c" makes a, then a/b, then a/b/c. The recursion ends at an existing
  // directory, an empty parent, or a root that is its own parent.
  if (!parent.empty() && parent != path && !MakeDirectories(parent)) return false;
  if (::mkdir(path.c_str(), 0777) == 0) return true;
  // Another process may have made the directory since the first test, which is success; a plain
  // file of that name is not.
  return errno == EEXIST && IsDirectory(path);
}

bool SyncDirectory(const std::filesystem::path& dir) {
  const std::filesystem::path target = dir.empty() ? std::filesystem::path(".") : dir;
  const int fd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Syncing a file does not cover its directory entry; this makes a creation, rename or removal in
  // the directory durable.
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

std::optional<std::vector<std::string>> ListDirectory(const std::filesystem::path& dir) {
  // The parent of a bare file name is empty, and stands for the current directory.
  const std::filesystem::path target = dir.empty() ? std::filesystem::path(".") : dir;
  DIR* d = ::opendir(target.c_str());
  if (d == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    // Copied at once, since the next readdir may overwrite the entry.
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    names.push_back(name);
  }
  ::closedir(d);
  return names;
}

std::optional<std::filesystem::path> FindFileIgnoringCase(const std::filesystem::path& path) {
  if (Exists(path)) return path;
  const std::filesystem::path dir = path.parent_path();
  const std::string wanted = path.filename().string();
  auto names = ListDirectory(dir);
  if (!names) return std::nullopt;
  // Sorting makes the choice among several matches repeatable: "DATA.TXT" wins over "Data.txt".
  // Only the last part of the path is matched this way; the directory must be spelled exactly.
  std::sort(names->begin(), names->end());
  for (const std::string& name : *names)
    if (EqualIgnoringAsciiCase(name, wanted)) return dir / name;
  return std::nullopt;
}

}  // namespace platform
