// toss/archiver.cpp: signature checks, template words and the PATH search;
// see archiver.h.
#include "toss/archiver.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "toss/toss_log.h"

namespace toss {
namespace {

namespace fs = std::filesystem;

// Reads a file's bytes to name its archiver, turns a template into a program and argument words,
// and finds a program's file on the PATH. ArchiverOf keeps one handle open across the records and
// seeks afresh for each, so one record's failure does not disturb the next. ArchiverCommand works
// on text alone; FindOnPath looks at the disk only through IsExecutable.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Directories usually carry execute bits too, so the regular-file test has to go with the
// permission test; one execute bit of the three is enough.
bool IsExecutable(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  return !ec && fs::is_regular_file(st) &&
         (st.permissions() & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) !=
             fs::perms::none;
}

}  // namespace

int ArchiverOf(const fs::path& path, std::span<const common::FidoArchiver> archivers) {
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
  if (!f) return -1;
  for (std::size_t i = 0; i < archivers.size(); ++i) {
    const common::FidoArchiver& a = archivers[i];
    const std::size_t bytes = a.Signature.size() / 2;
    // An empty signature would equal the empty hex text built below and so match every file.
    if (bytes == 0) continue;
    // A negative offset counts back from the end: -22 starts 22 bytes before it.
    const int whence = a.SignatureOffset < 0 ? SEEK_END : SEEK_SET;
    if (std::fseek(f.get(), a.SignatureOffset, whence) != 0) {
      TossLog("%%%%%% Seek error in file '%s'.\r\n", path.string().c_str());
      continue;
    }
    std::vector<unsigned char> got(bytes);
    if (std::fread(got.data(), 1, bytes, f.get()) != bytes) {
      TossLog("%%%%%% Read error in file '%s'.\r\n", path.string().c_str());
      continue;
    }
    std::string hex;
    char two[3];
    for (unsigned char c : got) {
      // Lower-case digits, so only a signature stored in lower case matches: the bytes of "PK"
      // give "504b", not "504B".
      std::snprintf(two, sizeof two, "%02x", c);
      hex += two;
    }
    if (hex == a.Signature) return static_cast<int>(i);
  }
  return -1;
}

std::optional<platform::Command> ArchiverCommand(std::string_view templ, std::string_view archive,
                                                 std::string_view files) {
  const std::size_t blank = templ.find(' ');
  platform::Command c;
  c.program = std::string(templ.substr(0, blank));
  if (c.program.empty()) return std::nullopt;
  if (blank == std::string_view::npos) return c;
  std::string word;
  bool inWord = false;
  const std::string_view rest = templ.substr(blank + 1);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char ch = rest[i];
    if (ch == ' ') {
      if (inWord) c.args.push_back(std::move(word));
      word.clear();
      inWord = false;
      continue;
    }
    // Set even when nothing is added to the word: an empty archive for %a still gives an argument,
    // while a run of blanks gives none.
    inWord = true;
    if (ch != '%' || i + 1 == rest.size()) {
      if (ch != '%') word.push_back(ch);
      continue;
    }
    const char what = rest[++i];
    if (what == 'a') word += archive;
    else if (what == 'f') word += files;
    else word.push_back(what);
  }
  if (inWord) c.args.push_back(std::move(word));
  return c;
}

std::optional<fs::path> FindOnPath(std::string_view program, std::string_view pathVariable) {
  if (program.empty()) return std::nullopt;
  if (program.front() == '/') {
    if (IsExecutable(program)) return fs::path(program);
    return std::nullopt;
  }
  if (program.find('/') != std::string_view::npos) return std::nullopt;  // relative: the inbound's
  while (true) {
    const std::size_t colon = pathVariable.find(':');
    const fs::path dir(pathVariable.substr(0, colon));
    // With ":bin:/usr/bin" only the last entry is looked in.
    if (dir.is_absolute()) {
      const fs::path candidate = dir / program;
      if (IsExecutable(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) return std::nullopt;
    pathVariable.remove_prefix(colon + 1);
  }
}

}  // namespace toss
