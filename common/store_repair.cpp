// common/store_repair.cpp: the repair after an interrupted run. Its passes
// read the headers front to back in blocks and derive the GIT, the comment
// links, the MSGID index and the text lists from them. A kill during any
// pass is mended by running the repair again to its end.
#include "common/store_repair.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/file/byte_order.h"
#include "common/fatal_report.h"
#include "common/file_access.h"
#include "common/link_spool.h"
#include "common/msgid_index.h"
#include "common/system_file.h"
#include "common/text_header.h"
#include "common/text_store.h"
#include "platform/file/file_system.h"

namespace common {

namespace {

// Headers are read in blocks of this many (about 118 KB), so each pass costs
// one read per block and not one per text.
constexpr std::size_t kHeaderBlock = 512;
constexpr std::size_t kMsgidLineBytes = 80;

template <typename... Args>
std::string Format(const char* format, Args... args) {
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Progress is shown for every tenth text of a pass, so it is written without
// the formatting machinery.
void ShowProgress(const RepairOutput& out, std::size_t index) {
  if (index % 10 != 0) return;
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text - 1, index).ptr;
  *end = '\r';
  out.print(std::string_view(text, static_cast<std::size_t>(end + 1 - text)));
}

using HeaderBytes = std::span<const std::byte, kTextHeaderSize>;

// Reads "dat/msghdr.dat" front to back in blocks. Writing a header back
// between two reads is allowed: every block read seeks first, and the bytes
// of header `index` stay as read until the next At.
class HeaderReader {
 public:
  explicit HeaderReader(File& file) : file_(file) {}

  // The bytes of header `index` when the file holds all of them.
  std::optional<HeaderBytes> At(std::size_t index) {
    if (index < first_ || index >= first_ + count_) Load(index - index % kHeaderBlock);
    if (index >= first_ + count_) return std::nullopt;
    const std::size_t at = (index - first_) * kTextHeaderSize;
    return HeaderBytes(bytes_.data() + at, kTextHeaderSize);
  }

 private:
  void Load(std::size_t first) {
    bytes_.resize(kHeaderBlock * kTextHeaderSize);
    Lseek(file_, static_cast<std::int64_t>(first * kTextHeaderSize), SeekOrigin::kStart);
    first_ = first;
    count_ = Read(file_, bytes_) / kTextHeaderSize;  // a torn last record is not a header
  }

  File& file_;
  std::vector<std::byte> bytes_;
  std::size_t first_ = 0, count_ = 0;
};

// The passes decode headers without their strings; a header written back
// takes them from the bytes it was read from, so it keeps its names.
void PutHeader(File& headers, HeaderBytes read, TextHeader& h, std::size_t index) {
  DecodeTextHeaderStrings(read, h);
  Put(headers, EncodeTextHeader(h), static_cast<std::uint32_t>(index));
}

bool IsGitDeleted(const Git& git, std::size_t index) { return (git.Raw(index) & kGitDeleted) != 0; }

struct RepairFiles {
  File headers = Open(kMsgHdrFile, OpenMode::kReadWrite);
  File rcvSpill = Open(kSpillRcvFile, OpenMode::kReadOnly);
  File rplSpill = Open(kSpillRplFile, OpenMode::kReadWrite);
  File bodies = Open(kMsgTxtFile, OpenMode::kReadOnly);

  void CloseAll() {
    Close(std::move(headers));
    Close(std::move(rcvSpill));
    Close(std::move(rplSpill));
    Close(std::move(bodies));
  }
};

// Fills `entries` with the whole u16 entries at `position`; returns how
// many there were, fewer when the file ends first.
std::size_t ReadEntries(File& file, std::uint32_t position, std::span<std::uint16_t> entries) {
  std::array<std::byte, 2 * kMaxComments> bytes{};
  assert(entries.size() <= kMaxComments && "spill longer than any list");
  Lseek(file, position, SeekOrigin::kStart);
  const std::size_t got = Read(file, std::span(bytes).first(2 * entries.size())) / 2;
  for (std::size_t k = 0; k < got; ++k) entries[k] = platform::GetU16(bytes, 2 * k);
  return got;
}

using ReceiverBuffer = std::array<std::uint16_t, kMaxReceivers>;

// The receivers as the text store reads them (in the header itself when
// they fit, else in `receivers`); a bad count, or a spill the file does not
// hold, gives none (and the count 0), so the text is deleted rather than
// the repair ending at every start on the same header.
std::span<const std::uint16_t> RepairReceivers(File& spill, TextHeader& h, const RepairOutput& out,
                                               ReceiverBuffer& receivers) {
  const std::size_t count = h.RcvCount;
  if (count < 1 || count > kMaxReceivers) {
    out.print(Format("Error in message %ld, wrong n.o receivers. (%hd)\n", static_cast<long>(h.Gn),
                     static_cast<short>(h.RcvCount)));
    h.RcvCount = 0;
    return {};
  }
  if (count <= kHeaderReceivers) return std::span(h.Rcv).first(count);
  std::copy(h.Rcv.begin(), h.Rcv.end(), receivers.begin());
  const std::size_t spilled = count - kHeaderReceivers;
  if (ReadEntries(spill, h.RcvSpillPos, std::span(receivers).subspan(kHeaderReceivers, spilled)) !=
      spilled) {
    out.print("Error reading spillfile.\n");
    h.RcvCount = 0;
    return {};
  }
  return std::span(receivers).first(count);
}

// A body that did not reach "dat/msgtxt.dat" before its header reached
// "dat/msghdr.dat" (the disk may keep writes in any order when the power
// fails) cannot be shown: reading it would end the program at every try.
bool BodyMissing(const TextHeader& h, std::uint64_t bodyBytes) {
  return h.BodyPos != kInvalidBodyPos && std::uint64_t{h.BodyPos} + h.BodyLength + 1 > bodyBytes;
}

std::uint32_t NumberOf(const Git& git, std::size_t index) { return git.Raw(index) & kGitNumberMask; }

// First pass: the GIT from the headers, receivers into the spool. Returns
// the number of headers.
std::size_t FixNumbers(RepairFiles& files, const SystemRecord& system, Git& git,
                       ReceiverSpool& spool, const RepairOutput& out) {
  const std::uint64_t storedCount = system.TextCount;
  const std::uint64_t storedNext = system.NextText;
  const std::uint64_t bodyBytes = Lseek(files.bodies, 0, SeekOrigin::kEnd);
  HeaderReader reader(files.headers);
  ReceiverBuffer buffer{};
  TextHeader h;  // reused: every field is decoded anew, the strings only to write back
  std::size_t i = 0;
  for (; i < git.Capacity(); ++i) {
    const std::optional<HeaderBytes> read = reader.At(i);
    if (!read) break;
    DecodeTextHeaderFields(*read, h);
    bool changed = false;
    const std::uint64_t previous = i == 0 ? 0 : NumberOf(git, i - 1);
    const std::uint64_t limit = storedNext + (i >= storedCount ? i - storedCount : 0);
    if (h.Gn <= previous || h.Gn > limit) {
      h.Gn = static_cast<std::uint32_t>(previous + 1);
      h.TextFlags |= kTextDeleted;
      changed = true;
    }
    git.SetRaw(i, h.Gn);
    if (!IsDeleted(h) && BodyMissing(h, bodyBytes)) {
      out.print(Format("Error reading message text %ld.\n", static_cast<long>(h.Gn)));
      h.TextFlags |= kTextDeleted;
      changed = true;
    }
    if (IsDeleted(h)) {
      git.MarkDeleted(i);
    } else {
      const std::span<const std::uint16_t> receivers = RepairReceivers(files.rcvSpill, h, out, buffer);
      spool.SpoolReceivers(static_cast<std::uint16_t>(i), receivers);
      if (receivers.empty()) {
        h.TextFlags |= kTextDeleted;
        git.MarkDeleted(i);
        changed = true;
      }
    }
    if (changed) PutHeader(files.headers, *read, h, i);
    ShowProgress(out, i);
  }
  return i;
}

void AddMsgid(RepairFiles& files, const SystemRecord& system, const TextHeader& h,
              std::uint16_t index, MsgidIndex& mids) {
  if (h.TextFlags & kTextHasMsgid) {
    if (h.BodyPos == kInvalidBodyPos) return;
    std::array<std::byte, kMsgidLineBytes> line{};
    Lseek(files.bodies, static_cast<std::int64_t>(std::uint64_t{h.BodyPos} + h.MsgidOffset),
          SeekOrigin::kStart);
    const std::size_t got = Read(files.bodies, line);
    const std::string_view text(reinterpret_cast<const char*>(line.data()), got);
    if (text.size() < 7) return;  // no MSGID line there at all
    const MidHash hash = HashMsgidKey(MsgidKeyFromLine(text));
    mids.MidAdd(hash.crc, hash.sum, index);
    return;
  }
  if ((h.TextFlags & kTextImported) || !(h.FidoAttr & 0x0008)) return;
  const AkaAddress& own = system.Aka[h.TextAka % kMaxAkas];
  const MidHash hash = HashMsgidKey(ExportedMsgidKey(own.zone, own.net, own.node, own.point, h.Gn));
  mids.MidAdd(hash.crc, hash.sum, index);
}

bool KeepComment(const Git& git, std::size_t i, std::uint16_t c, std::size_t textCount) {
  return i < c && c < textCount && !IsGitDeleted(git, c);
}

// Drops comments that are not newer live texts; the kept ones are compacted
// into the header and the spill block they already had.
void FixComments(RepairFiles& files, const Git& git, std::size_t i, std::size_t textCount,
                 HeaderBytes read, TextHeader& h, const RepairOutput& out,
                 std::vector<std::uint16_t>& kept) {
  const std::size_t count = std::min<std::size_t>(h.RplCount, kMaxComments);
  kept.clear();
  const auto check = [&](std::uint16_t c) {
    if (KeepComment(git, i, c, textCount)) kept.push_back(c);
    else out.print("\n%\n");
  };
  for (std::size_t k = 0; k < std::min(count, kHeaderComments); ++k) check(h.Rpl[k]);
  if (count > kHeaderComments) {
    std::array<std::uint16_t, kMaxComments - kHeaderComments> spilled{};
    const std::size_t wanted = count - kHeaderComments;
    const std::size_t got = ReadEntries(files.rplSpill, h.RplSpillPos, std::span(spilled).first(wanted));
    for (std::size_t k = 0; k < got; ++k) check(spilled[k]);
    if (got != wanted) out.print("Error reading spillfile.\n");
  }
  if (kept.size() == h.RplCount) return;

  h.RplCount = static_cast<std::uint16_t>(kept.size());
  h.Rpl = {};
  std::copy_n(kept.begin(), std::min(kept.size(), kHeaderComments), h.Rpl.begin());
  if (kept.size() > kHeaderComments) {
    std::vector<std::byte> block(2 * (kept.size() - kHeaderComments));
    for (std::size_t k = kHeaderComments; k < kept.size(); ++k)
      platform::PutU16(block, 2 * (k - kHeaderComments), kept[k]);
    Lseek(files.rplSpill, h.RplSpillPos, SeekOrigin::kStart);
    Write(files.rplSpill, block);
  }
  PutHeader(files.headers, read, h, i);
}

// Second pass: comment links, comment lists and the MSGIDs of live texts.
void FixLinks(RepairFiles& files, const SystemRecord& system, const Git& git,
              std::size_t textCount, MsgidIndex& mids, const RepairOutput& out) {
  HeaderReader reader(files.headers);
  std::vector<std::uint16_t> kept;
  kept.reserve(kMaxComments);
  TextHeader h;  // reused: every field is decoded anew, the strings only to write back
  for (std::size_t i = 0; i < textCount; ++i) {
    if (IsGitDeleted(git, i)) continue;
    const std::optional<HeaderBytes> read = reader.At(i);
    if (!read) {
      out.print(Format("Error reading message %ld (%u)\n", static_cast<long>(git.Raw(i)),
                       static_cast<unsigned>(i)));
      ExitThroughPolicy(kRepairReadFailureExit);
    }
    DecodeTextHeaderFields(*read, h);
    const auto index = static_cast<std::uint16_t>(i);
    AddMsgid(files, system, h, index, mids);
    if (h.Parent != kNoParent && (h.Parent >= i || IsGitDeleted(git, h.Parent))) {
      h.Parent = kNoParent;
      PutHeader(files.headers, *read, h, i);
    }
    FixComments(files, git, i, textCount, *read, h, out, kept);
    ShowProgress(out, i);
  }
}

void WriteMidFile(const MsgidIndex& mids) {
  Creat(kMidFile);
  File file = Open(kMidFile, OpenMode::kWriteOnly);
  Write(file, mids.Encode());
  Close(std::move(file));
}

}  // namespace

RepairOutput PolicyRepairOutput() {
  const auto output = [](std::string_view text) { CurrentPolicy().output(text); };
  return {output, output};
}

void fixGit(SystemRecord& system, Git& git, const NameTable& names, const RepairOutput& out) {
  out.print(kFixingGitText);
  git = Git(system.GitCapacity);
  platform::RemoveFile(kMidFile);
  ReceiverSpool spool(system, out.print);
  MsgidIndex mids;
  RepairFiles files;

  const std::size_t count = FixNumbers(files, system, git, spool, out);
  out.print(Format("%u\n", static_cast<unsigned>(count)));
  system.TextCount = static_cast<std::uint16_t>(count);
  system.NextText = count == 0 ? 1 : NumberOf(git, count - 1) + 1;

  out.print(kFixingRepliesText);
  FixLinks(files, system, git, count, mids, out);
  out.print(Format("%u\n", static_cast<unsigned>(count)));
  files.CloseAll();
  SaveSystem(system, &git);

  mids.MidMerge(system.TextCount, out.log);
  out.print(Format("\nWriting %u msgids to disk.\n", static_cast<unsigned>(mids.IndexedCount())));
  WriteMidFile(mids);

  spool.LinkAll(names, system.TextCount);
  spool.Remove();
  out.print(kRepairReadyText);
}

}  // namespace common
