// tools/maint_store_files.cpp: reading the store files of a maintenance run
// whole, with a refusal that names the file when one cannot be read.
#include "tools/maint_store_files.h"

#include <span>

#include "common/conference_store.h"
#include "common/msgid_index.h"
#include "common/read_bitmap.h"
#include "common/system_file.h"
#include "common/text_store.h"
#include "common/user_record.h"
#include "platform/file/file_system.h"
#include "tools/whole_file.h"

namespace tools {

namespace fs = std::filesystem;

namespace {

// Loads the store files as raw bytes, then checks and decodes the system record, the GIT and the
// names from those same bytes, so the decoded parts and the images agree. The first failure ends
// the reading, and its text is returned in place of the struct.
constexpr char kMarkedFile[] = "dat/marked.dat";
constexpr char kMidFile[] = "dat/mid.dat";

}  // namespace

std::variant<MaintStoreFiles, std::string> ReadMaintStoreFiles(const fs::path& dir) {
  MaintStoreFiles s;
  s.dir = dir;
  const std::pair<const char*, Bytes*> needed[] = {
      {"dat/system.dat", &s.systemFile},       {common::kNamesFile, &s.namesFile},
      {common::kMsgHdrFile, &s.headers},       {common::kSpillRcvFile, &s.rcvSpill},
      {common::kSpillRplFile, &s.rplSpill},    {common::kConfHeadFile, &s.confHead},
      {common::kConfMsgFile, &s.confMsg},      {common::kUsersFile, &s.users},
      {common::kBitmapFile, &s.bitmaps}};
  for (const auto& [name, slot] : needed) {
    std::optional<Bytes> bytes = ReadWholeFile(dir / name);
    if (!bytes) return std::string("cannot read ") + name;
    *slot = std::move(*bytes);
  }
  const std::pair<const char*, std::optional<Bytes>*> optional[] = {
      {kMarkedFile, &s.marked}, {common::kNetmailQueueFile, &s.netmail}, {kMidFile, &s.mid}};
  for (const auto& [name, slot] : optional) {
    // A missing file stays nullopt. One that exists but cannot be read must be refused, because
    // its nullopt would otherwise look just like a missing file.
    if (!platform::Exists(dir / name)) continue;
    *slot = ReadWholeFile(dir / name);
    if (!*slot) return std::string("cannot read ") + name;
  }
  // With the error code a missing file becomes a refusal text; the other overload would throw.
  std::error_code ec;
  s.bodyBytes = fs::file_size(dir / common::kMsgTxtFile, ec);
  if (ec) return std::string("cannot read ") + common::kMsgTxtFile;

  // Two length checks, in this order: the record must be whole before its GitCapacity can be
  // trusted to size the GIT.
  if (s.systemFile.size() < common::kSystemRecordSize) return "dat/system.dat is shorter than its record";
  s.system = common::DecodeSystem(s.systemFile);
  if (s.system.DataVersion != common::kDataVersion)
    return "dat/system.dat has data version " + std::to_string(s.system.DataVersion) + ", not 7";
  // With a GitCapacity of 400 the file must reach kGitOffset plus 400 entries. Bytes after them
  // are allowed and stay in systemFile.
  const std::size_t gitBytes = std::size_t{s.system.GitCapacity} * common::kGitEntrySize;
  if (s.systemFile.size() < common::kGitOffset + gitBytes) return "dat/system.dat: the GIT is short";
  s.git = common::Git::Decode(std::span(s.systemFile).subspan(common::kGitOffset, gitBytes));
  s.names = common::NameTable::FromBytes(s.namesFile);
  return s;
}

}  // namespace tools
