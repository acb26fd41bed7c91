// common/store_check.cpp: the read-only consistency check. Every file is read
// whole (the bodies are only measured) and nothing is written; each fault
// found becomes one line of the result, and a file that cannot be read is
// one more fault, never the end.
#include "common/store_check.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "common/conference_record.h"
#include "common/conference_store.h"
#include "common/git.h"
#include "common/list_block.h"
#include "common/name_table.h"
#include "common/rights_list.h"
#include "common/system_file.h"
#include "common/system_record.h"
#include "common/text_header.h"
#include "common/text_list.h"
#include "common/text_store.h"

namespace common {

namespace {

using Bytes = std::vector<std::byte>;

// Reads a store's files into memory and compares them with each other, collecting every fault as
// text. Checker holds the shared state: LoadFiles must succeed first, since the later steps use
// the loaded files without testing them again. CheckTexts then walks the headers beside the GIT
// and notes which texts each receiver should have; CheckConferences compares those notes with the
// conferences' own lists, so it has to run second. Last, the rooms of all lists are checked for
// overlaps.
std::optional<Bytes> ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Bytes bytes;
  std::error_code ec;
  // The size only serves to reserve memory; if it cannot be had, the loop below still reads the
  // file.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec) bytes.reserve(static_cast<std::size_t>(size));
  char buffer[65536];
  // The last, partly filled read reports failure but has a count above 0, so its bytes are kept.
  // The next read gets nothing and ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const auto* got = reinterpret_cast<const std::byte*>(buffer);
    bytes.insert(bytes.end(), got, got + in.gcount());
  }
  return bytes;
}

// Decodes little-endian 16-bit numbers. There is no bounds check here: callers first make sure
// with Inside that 2 * count bytes from `at` exist.
std::vector<std::uint16_t> U16s(const Bytes& file, std::size_t at, std::size_t count) {
  std::vector<std::uint16_t> out(count);
  for (std::size_t i = 0; i < count; ++i)
    out[i] = static_cast<std::uint16_t>(static_cast<unsigned>(file[at + 2 * i]) |
                                        (static_cast<unsigned>(file[at + 2 * i + 1]) << 8));
  return out;
}

// List rooms by position: (bytes, conference). Two lists may start at the
// same place only by a fault, so the same position may occur twice.
using Rooms = std::multimap<std::uint64_t, std::pair<std::uint64_t, std::uint16_t>>;

// Adds in 64 bits, so a 32-bit position near its maximum cannot wrap around and seem to fit. A
// range that ends exactly at the file's end is inside.
bool Inside(std::uint64_t pos, std::uint64_t length, std::uint64_t fileSize) { return pos + length <= fileSize; }

bool Inside(std::uint64_t pos, std::uint64_t length, const Bytes& file) { return Inside(pos, length, file.size()); }

class Checker {
 public:
  explicit Checker(const std::filesystem::path& dir) : dir_(dir) {}

  // If a needed file is missing or the system file is too short, the result holds just the loading
  // faults.
  std::vector<std::string> Run() {
    if (!LoadFiles()) return problems_;
    CheckTexts();
    CheckConferences();
    return problems_;
  }

 private:
  void Problem(std::string text) { problems_.push_back(std::move(text)); }

  // The returned pointer refers to the contents of `slot` and is valid only as long as those stay
  // in place.
  const Bytes* Need(const char* name, std::optional<Bytes>& slot) {
    slot = ReadWhole(dir_ / name);
    if (!slot) Problem(std::string(name) + ": missing");
    return slot ? &*slot : nullptr;
  }

  bool LoadFiles() {
    std::optional<Bytes> system;
    if (!Need(std::string(kSystemFile).c_str(), system)) return false;
    // DecodeSystem needs the whole record, and GitCapacity from that record gives the length of
    // the GIT behind it. Hence the two size checks come one after the other.
    if (system->size() < kSystemRecordSize) {
      Problem("dat/system.dat: shorter than the system record");
      return false;
    }
    system_ = DecodeSystem(*system);
    const std::size_t gitBytes = system_.GitCapacity * kGitEntrySize;
    if (system->size() < kSystemRecordSize + gitBytes) {
      Problem("dat/system.dat: GIT shorter than GitCapacity");
      return false;
    }
    git_ = Git::Decode(std::span(*system).subspan(kSystemRecordSize, gitBytes));
    // Reported without stopping; CheckTexts limits its loop to the GIT's capacity.
    if (system_.TextCount > system_.GitCapacity) Problem("TextCount above GitCapacity");
    bool all = true;
    // Bodies are only ever checked against the file's end: their size is
    // enough, and a store's bodies may be larger than the check should hold.
    std::error_code ec;
    bodySize_ = std::filesystem::file_size(dir_ / kMsgTxtFile, ec);
    if (ec) {
      Problem(std::string(kMsgTxtFile) + ": missing");
      all = false;
    }
    // Need is called before `all` is looked at, so every missing file gets its own line rather
    // than just the first.
    for (auto [name, slot] : {std::pair{kMsgHdrFile, &headers_},
                              {kSpillRcvFile, &rcvSpill_}, {kSpillRplFile, &rplSpill_},
                              {kConfHeadFile, &confHead_}, {kConfMsgFile, &confMsg_},
                              {kConfRightsFile, &confRights_}, {kNamesFile, &namesFile_}})
      all = Need(name, *slot) && all;
    if (!all) return false;
    names_ = NameTable::FromBytes(*namesFile_);
    return true;
  }

  // Users and conferences share one number space. 0 is no receiver, nor are the numbers between
  // TopUser and the first conference.
  bool IsReceiver(std::uint16_t number) const {
    return (number >= 1 && number <= system_.TopUser) ||
           (number >= kFirstConference && number <= system_.TopConf);
  }

  void CheckTexts() {
    const std::size_t count = std::min<std::size_t>(system_.TextCount, git_.Capacity());
    // Returning here leaves expectedIn_ empty, so the conference check will not report texts as
    // missing.
    if (headers_->size() < count * kTextHeaderSize) {
      Problem("dat/msghdr.dat: fewer headers than TextCount");
      return;
    }
    // Starting from 0 makes a first GIT number of 0 a fault. After that each number must be
    // strictly higher: 7 after 7 is reported.
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const TextHeader h = DecodeTextHeader(
          std::span<const std::byte, kTextHeaderSize>(headers_->data() + i * kTextHeaderSize,
                                                      kTextHeaderSize));
      const GitEntry entry = git_.GitNumber(i);
      const std::string text = "text " + std::to_string(i) + ": ";
      if (entry.number != h.Gn)
        Problem(text + "GIT number " + std::to_string(entry.number) + ", header " + std::to_string(h.Gn));
      if (entry.deleted != IsDeleted(h)) Problem(text + "GIT and header disagree on deletion");
      if (entry.number <= previous) Problem(text + "GIT number not above the previous one");
      if (entry.number >= system_.NextText) Problem(text + "GIT number not below NextText");
      previous = entry.number;
      // Deleted texts are left out of expectedIn_, so no conference is required to list them.
      if (!entry.deleted) CheckText(i, h, text);
    }
  }

  void CheckText(std::size_t i, const TextHeader& h, const std::string& text) {
    // One byte beyond BodyLength must also exist: a body of 20 bytes at 100 needs a file of at
    // least 121.
    if (h.BodyPos != kInvalidBodyPos && !Inside(h.BodyPos, h.BodyLength + 1u, bodySize_))
      Problem(text + "body beyond dat/msgtxt.dat");
    if (h.Parent != kNoParent && h.Parent >= i) Problem(text + "Parent is not an older text");
    if (h.RcvCount < 1 || h.RcvCount > kMaxReceivers) {
      Problem(text + "receiver count " + std::to_string(h.RcvCount));
    } else {
      // Up to five receivers are taken from the header itself; the rest come from the spill file.
      std::vector<std::uint16_t> rcv(h.Rcv.begin(), h.Rcv.begin() + std::min<std::size_t>(h.RcvCount, 5));
      if (h.RcvCount > kHeaderReceivers) {
        const std::size_t n = h.RcvCount - kHeaderReceivers;
        // The whole rounded-up block must lie in the file, not just the n numbers in use. The
        // comment spill further down is measured by its exact count instead.
        if (!Inside(h.RcvSpillPos, 2 * BlockRoom(n, kSpillBlock), *rcvSpill_)) {
          Problem(text + "receiver spill beyond dat/spillrcv.dat");
        } else {
          const auto more = U16s(*rcvSpill_, h.RcvSpillPos, n);
          rcv.insert(rcv.end(), more.begin(), more.end());
        }
      }
      // Runs even when the spill was out of bounds, so the receivers from the header are still
      // checked and noted.
      for (const std::uint16_t r : rcv) {
        const std::uint16_t number = ReceiverNumber(r);
        if (!IsReceiver(number)) Problem(text + "receiver " + std::to_string(number) + " out of range");
        else expectedIn_[number].push_back(static_cast<std::uint16_t>(i));
      }
    }
    if (h.RplCount > kMaxComments) {
      Problem(text + "comment count " + std::to_string(h.RplCount));
      return;
    }
    std::vector<std::uint16_t> rpl(h.Rpl.begin(), h.Rpl.begin() + std::min<std::size_t>(h.RplCount, 5));
    if (h.RplCount > kHeaderComments) {
      const std::size_t m = h.RplCount - kHeaderComments;
      if (!Inside(h.RplSpillPos, 2 * m, *rplSpill_)) {
        Problem(text + "comment spill beyond dat/spillrpl.dat");
      } else {
        const auto more = U16s(*rplSpill_, h.RplSpillPos, m);
        rpl.insert(rpl.end(), more.begin(), more.end());
      }
    }
    // A comment must be newer than the text it belongs to, the counterpart of the Parent rule: for
    // text 10, comment 10 or lower is a fault.
    for (const std::uint16_t c : rpl)
      if (c <= i || c >= system_.TextCount) Problem(text + "comment " + std::to_string(c) + " out of range");
  }

  void CheckConferences() {
    // Records are found by number, and number 0 has one too, hence the + 1. With TopUser 40 and
    // TopConf 514, 515 records are needed.
    const std::size_t needed = (std::max<std::size_t>(system_.TopConf, system_.TopUser) + 1) *
                               kConferenceRecordSize;
    if (confHead_->size() < needed) {
      Problem("dat/confhead.dat: fewer records than TopConf");
      return;
    }
    Rooms textRooms, rightsRooms;
    auto check = [&](std::uint16_t n) {
      const ConferenceRecord c = DecodeConference(std::span<const std::byte, kConferenceRecordSize>(
          confHead_->data() + n * kConferenceRecordSize, kConferenceRecordSize));
      const bool erased = (c.ConfFlags & kConfErased) != 0;
      const std::string conf = "conference " + std::to_string(n) + ": ";
      // The flag and the name must be opposites, so equality is the fault: erased with a name in
      // use, or not erased without one.
      if (erased == names_.IsInUse(n))
        Problem(conf + (erased ? "erased but its name is in use" : "not erased but its name is not in use"));
      if (!erased) CheckConference(n, c, conf, textRooms, rightsRooms);
    };
    for (std::uint16_t n = 1; n <= system_.TopUser; ++n) check(n);
    for (std::uint16_t n = kFirstConference; n <= system_.TopConf; ++n) check(n);
    // Overlaps can be judged only after both loops have entered their rooms, as any two owners may
    // collide.
    CheckRooms(textRooms, "text list");
    CheckRooms(rightsRooms, "rights list");
  }

  void CheckConference(std::uint16_t n, const ConferenceRecord& c, const std::string& conf,
                       Rooms& textRooms, Rooms& rightsRooms) {
    // Measures the slots reserved for the list, which is what the overlap check needs; only the
    // first ConfTexts of them are read as texts.
    const std::size_t textBytes = 2 * TextListSlots(c.ConfTexts);
    if (!Inside(c.TextListPos, textBytes, *confMsg_)) {
      Problem(conf + "text list beyond dat/confmsg.dat");
    } else {
      textRooms.insert({c.TextListPos, {textBytes, n}});
      const auto list = U16s(*confMsg_, c.TextListPos, c.ConfTexts);
      for (std::size_t k = 0; k < list.size(); ++k) {
        if (k > 0 && list[k] <= list[k - 1]) Problem(conf + "text list not ascending at " + std::to_string(k));
        if (list[k] >= system_.TextCount) Problem(conf + "text " + std::to_string(list[k]) + " not below TextCount");
      }
      // expectedIn_ may name a text twice when it lists the same receiver twice; a lookup in the
      // set accepts that.
      const std::set<std::uint16_t> present(list.begin(), list.end());
      for (const std::uint16_t i : expectedIn_[n])
        if (!present.contains(i)) Problem(conf + "text " + std::to_string(i) + " missing from its list");
    }
    // The scan leaves the mark at the list's length ("all exported"), the
    // settings editor at its last position: both are sound.
    if (c.ExportMark != kNoExportMark && c.ExportMark > c.ConfTexts)
      Problem(conf + "ExportMark beyond the list");
    const std::size_t rightsBytes = RightsListBytes(c.RightsCount);
    if (!Inside(c.RightsListPos, rightsBytes, *confRights_))
      Problem(conf + "rights list beyond dat/confrght.dat");
    else
      rightsRooms.insert({c.RightsListPos, {rightsBytes, n}});
  }

  // Walks the rooms by rising position and remembers the furthest end so far and its owner. With
  // rooms 0-48, 10-16 and 20-28, both later ones are reported against the first, because the short
  // second room does not lower `end`. A room starting exactly at `end` merely touches it.
  void CheckRooms(const Rooms& rooms, const std::string& what) {
    std::uint64_t end = 0;
    std::uint16_t owner = 0;
    for (const auto& [pos, room] : rooms) {
      if (pos < end)
        Problem(what + " of conference " + std::to_string(room.second) + " overlaps that of " +
                std::to_string(owner));
      if (pos + room.first > end) {
        end = pos + room.first;
        owner = room.second;
      }
    }
  }

  std::filesystem::path dir_;
  std::vector<std::string> problems_;
  SystemRecord system_;
  Git git_;
  NameTable names_;
  std::uint64_t bodySize_ = 0;
  // All of these hold a value once LoadFiles has returned true, which is why the checks
  // dereference them directly.
  std::optional<Bytes> headers_, rcvSpill_, rplSpill_, confHead_, confMsg_, confRights_,
      namesFile_;
  // By user or conference number, the indices of the undeleted texts addressed to it, in rising
  // order.
  std::map<std::uint16_t, std::vector<std::uint16_t>> expectedIn_;
};

}  // namespace

// An empty result means no fault was found. Each call uses a new Checker, so nothing carries over
// between calls.
std::vector<std::string> CheckStore(const std::filesystem::path& dir) { return Checker(dir).Run(); }

}  // namespace common
