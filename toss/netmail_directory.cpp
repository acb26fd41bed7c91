// toss/netmail_directory.cpp: listing and adding stored messages; see
// netmail_directory.h for what holds.
#include "toss/netmail_directory.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "common/fatal_report.h"

namespace toss {
namespace {

namespace fs = std::filesystem;

// Lists stored messages in number order and adds new ones under the next free number. Both rest on
// StoredMessageNumber: Files sorts by it, and the first Write takes the highest number from Files,
// then counts on in highest_ without listing again. FileCloser lets a unique_ptr own the open file
// until Write closes it itself.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

bool HasMsgExtension(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".MSG";
}

fs::path DirectoryPath(const std::string& prefix) {
  return prefix.empty() ? fs::path(".") : fs::path(prefix);
}

}  // namespace

std::optional<std::uint32_t> StoredMessageNumber(const fs::path& path) {
  if (!HasMsgExtension(path)) return std::nullopt;
  const std::string stem = path.stem().string();
  // Nine digits reach at most 999999999, which fits 32 bits; ten could overflow n.
  if (stem.empty() || stem.size() > 9) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : stem) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return n;
}

std::vector<fs::path> NetmailDirectory::Files() const {
  std::vector<fs::path> files;
  std::error_code ec;
  // With ec given, a directory that cannot be opened yields an empty list instead of an exception.
  for (const auto& e : fs::directory_iterator(DirectoryPath(directory_), ec))
    if (HasMsgExtension(e.path()) && e.is_regular_file(ec)) files.push_back(e.path());
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    // Comparing numbers puts 9.MSG before 10.MSG, which name order would reverse.
    const auto na = StoredMessageNumber(a), nb = StoredMessageNumber(b);
    if (na && nb) return *na < *nb;
    if (na || nb) return na.has_value();
    return a.filename() < b.filename();
  });
  return files;
}

fs::path NetmailDirectory::Write(const StoredMessageHeader& header, std::string_view text) {
  if (!highest_) {
    // Starting from 0 makes 1.MSG the first file when no numbered one exists.
    highest_ = 0;
    for (const fs::path& p : Files())
      if (const auto n = StoredMessageNumber(p)) highest_ = std::max(*highest_, *n);
  }
  const StoredHeaderBytes head = EncodeStoredHeader(header);
  for (;;) {
    ++*highest_;
    const std::string path = directory_ + std::to_string(*highest_) + ".MSG";
    std::unique_ptr<std::FILE, FileCloser> f(std::fopen(path.c_str(), "wbx"));
    if (!f) {
      std::error_code ec;
      // Only a taken name is worth another number; a missing directory would fail for every number
      // and loop without end.
      if (fs::exists(path, ec)) continue;  // taken since the directory was read
      common::ReportError("WriteStoredMessage", "fopen", 1, "netmail", __LINE__);
    }
    // Buffered bytes may fail to reach the disk only at fclose, so its result counts too;
    // release() keeps FileCloser from closing the file twice.
    if (std::fwrite(head.data(), 1, head.size(), f.get()) != head.size() ||
        std::fwrite(text.data(), 1, text.size(), f.get()) != text.size() ||
        std::fclose(f.release()) != 0)
      common::ReportError("WriteStoredMessage", "fwrite", 1, "netmail", __LINE__);
    return path;
  }
}

}  // namespace toss
