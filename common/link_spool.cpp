// common/link_spool.cpp: writing the link spool and linking it into the
// conferences' text lists, for the tosser's run and for the repair. Each
// conference named in the spool has its list written once per link, however
// many records name it.
#include "common/link_spool.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <string>

#include "platform/file/byte_order.h"
#include "common/conference_record.h"
#include "common/conference_store.h"
#include "common/fatal_report.h"
#include "common/list_block.h"
#include "common/system_file.h"
#include "common/text_header.h"
#include "common/text_list.h"
#include "platform/console/cp437_literal.h"
#include "platform/file/file_system.h"

namespace common {

namespace {

using namespace platform::cp437_literals;

// Collects pairs of text index and conference in a spool file and turns them into the conferences'
// text lists. TossLinkSpool opens its spool at the first SpoolLink; LinkSpool then numbers the new
// texts in the index table and lets mLink extend the existing lists block by block. ReceiverSpool
// opens its spool when constructed and counts records per receiver; LinkAll then rebuilds the list
// file from nothing, and Remove deletes the spool. The tosser stores the conference first and the
// repair the index first, so neither can read the other's spool.
constexpr int kTossGitExit = 1;
// The repair hands the spool to the stream in pieces of this many bytes, so
// a store of 65535 texts costs a few hundred writes, not a million.
constexpr std::size_t kPendingBytes = 64 * 1024;

template <typename... Args>
std::string Format(const char* format, Args... args) {
  // A longer text is cut to 159 characters. The arguments pass through varargs, so their types
  // must match the format exactly.
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// Conference numbers as the messages show them (they are at most 768).
short ConfShown(std::uint16_t number) { return static_cast<short>(number); }

ConferenceRecord GetConference(File& head, std::uint16_t number) {
  ConferenceBytes bytes{};
  Get(head, bytes, number);
  return DecodeConference(bytes);
}

void PutConference(File& head, std::uint16_t number, const ConferenceRecord& record) {
  Put(head, EncodeConference(record), number);
}

// The repair's linker rewrites the record of every listed number. They are
// read in one piece and written back in runs of neighbours, so relinking a
// few hundred lists costs a handful of calls, not four per list.
class ConferenceBatch {
 public:
  // Reads records first..last, as many as the file holds.
  ConferenceBatch(File& head, std::uint16_t first, std::uint16_t last) : head_(head), first_(first) {
    // An empty range, such as 1 to 0 in a store without users, reads nothing, and Get then fetches
    // records one by one.
    if (last < first) return;
    bytes_.resize((std::size_t{last} - first + 1) * kConferenceRecordSize);
    Lseek(head_, static_cast<std::int64_t>(std::size_t{first} * kConferenceRecordSize),
          SeekOrigin::kStart);
    // Rounds down to whole records, so a torn record at the end of the file is not decoded.
    bytes_.resize(Read(head_, bytes_) / kConferenceRecordSize * kConferenceRecordSize);
  }

  // A record the file did not hold is asked for alone, which reports it.
  ConferenceRecord Get(std::uint16_t number) {
    // This wraps for a number below first_, which is why the next line tests the number before it
    // trusts the offset.
    const std::size_t at = (std::size_t{number} - first_) * kConferenceRecordSize;
    if (number < first_ || at >= bytes_.size()) return GetConference(head_, number);
    return DecodeConference(
        std::span<const std::byte, kConferenceRecordSize>(bytes_.data() + at, kConferenceRecordSize));
  }

  void Put(std::uint16_t number, const ConferenceRecord& c) {
    // A run holds neighbouring numbers: three records from 5 on accept 8, while 9 first writes the
    // run out. The last run reaches the file through a closing Flush, as nothing writes it on
    // destruction.
    if (!run_.empty() && number != runFirst_ + run_.size() / kConferenceRecordSize) Flush();
    if (run_.empty()) runFirst_ = number;
    const ConferenceBytes encoded = EncodeConference(c);
    run_.insert(run_.end(), encoded.begin(), encoded.end());
  }

  void Flush() {
    if (run_.empty()) return;
    Lseek(head_, static_cast<std::int64_t>(std::size_t{runFirst_} * kConferenceRecordSize),
          SeekOrigin::kStart);
    Write(head_, run_);
    run_.clear();
  }

 private:
  File& head_;
  const std::uint16_t first_;
  std::vector<std::byte> bytes_;
  std::uint16_t runFirst_ = 0;
  std::vector<std::byte> run_;
};

std::uint16_t ClampedCount(std::size_t count) {
  // The stored count has 16 bits, so without the clamp 65536 texts would be recorded as 0.
  return static_cast<std::uint16_t>(std::min<std::size_t>(count, 0xFFFF));
}

}  // namespace

std::array<std::byte, kSpoolRecordSize> EncodeTossRecord(const TossSpoolRecord& record) {
  std::array<std::byte, kSpoolRecordSize> bytes{};
  platform::PutU16(bytes, 0, record.conference);
  platform::PutU16(bytes, 2, record.index);
  return bytes;
}

TossSpoolRecord DecodeTossRecord(std::span<const std::byte, kSpoolRecordSize> bytes) {
  return {platform::GetU16(bytes, 0), platform::GetU16(bytes, 2)};
}

// Extends the list of the conference named by the first record with that conference's records in
// the span. Records of other conferences are passed over, so the caller must start a call for each
// of them.
void mLink(LinkFiles& files, std::span<const TossSpoolRecord> records, const SpoolPrinter& print) {
  if (records.empty()) return;
  const std::uint16_t number = records.front().conference;
  ConferenceRecord c = GetConference(files.confHead, number);
  // The spooled records of an erased conference are dropped with this message, and its list and
  // record stay as they are.
  if (c.ConfFlags & kConfErased) {
    print(Format("\r\nError in mLink(), conf %hd is erased\r\n", ConfShown(number)));
    return;
  }
  // Lists occupy whole blocks of slots, so the space on disk follows from the old count and must
  // be taken before ConfTexts changes.
  const std::size_t oldSlots = TextListSlots(c.ConfTexts);
  std::vector<std::byte> block(2 * oldSlots, std::byte{0});
  Lseek(files.confMsg, c.TextListPos, SeekOrigin::kStart);
  (void)Read(files.confMsg, block);  // the slots a short file lacks stay zero
  std::vector<std::uint16_t>& list = files.work;
  list = DecodeTextList(block, c.ConfTexts);
  for (const TossSpoolRecord& r : records)
    if (r.conference == number) list.push_back(r.index);
  c.ConfTexts = ClampedCount(list.size());
  // Beyond 65535 texts the newest entries are cut, so that the list and its recorded count agree.
  list.resize(c.ConfTexts);

  // A list that still needs the same slots is overwritten in place. Otherwise it moves to the end
  // of the file, whose position Lseek returns, and its old space is not reused here.
  if (TextListSlots(c.ConfTexts) == oldSlots) {
    Lseek(files.confMsg, c.TextListPos, SeekOrigin::kStart);
  } else {
    c.TextListPos = static_cast<std::uint32_t>(Lseek(files.confMsg, 0, SeekOrigin::kEnd));
  }
  // The list goes out before the record. If a run stops between the two after a move, the record
  // still points at the old list.
  Write(files.confMsg, EncodeTextList(list));
  PutConference(files.confHead, number, c);
}

TossLinkSpool::TossLinkSpool(SpoolPrinter print) : print_(std::move(print)) {}

void TossLinkSpool::SpoolLink(std::uint16_t index, std::uint16_t conference) {
  // Opened at the first link, so a run without links creates no spool. The mode empties a leftover
  // file and allows reading back.
  if (!spool_) spool_ = Fopen(kLinkSpoolFile, "w+b");
  Fwrite(*spool_, EncodeTossRecord({conference, index}));
}

void TossLinkSpool::LinkSpool(const SystemRecord& system, std::uint32_t& nextTextOfGit) {
  if (!spool_) return;
  print_("■ Linking "_cp437);
  if (system.NextText == nextTextOfGit) print_("%%% Linking not necessary.\r\n");

  {
    File sys = Open(kSystemFile, OpenMode::kReadWrite);
    std::vector<std::byte> git(static_cast<std::size_t>(system.GitCapacity) * kGitEntrySize);
    Lseek(sys, static_cast<std::int64_t>(kGitOffset), SeekOrigin::kStart);
    // A short table ends the run here, before the table or any list has been changed.
    if (Read(sys, git) != git.size()) {
      print_("\r\n");
      print_("%%% Unable to read GIT.\r\n");
      ExitThroughPolicy(kTossGitExit);
    }
    // The new texts are the last ones in the table. With TextCount 100, NextText 501 and
    // nextTextOfGit 491, ten were added, and entries 90 to 99 receive 491 to 500. When none were
    // added the loop changes nothing, but the spool is still linked.
    const std::uint32_t added = system.NextText - nextTextOfGit;
    const std::size_t first = added > system.TextCount ? 0 : system.TextCount - added;
    // The buffer holds GitCapacity entries, so a larger TextCount must not carry the loop past it.
    const std::size_t end = std::min<std::size_t>(system.TextCount, system.GitCapacity);
    for (std::size_t i = first; i < end; ++i)
      platform::PutU32(git, i * kGitEntrySize, static_cast<std::uint32_t>(nextTextOfGit + (i - first)));
    Lseek(sys, static_cast<std::int64_t>(kGitOffset), SeekOrigin::kStart);
    Write(sys, git);
    Close(std::move(sys));
    // Advanced after the table is written, so a later call numbers just the texts added since.
    nextTextOfGit = system.NextText;
  }

  // After spooling the stream stands at its end, so reading must start with a seek.
  Fseek(*spool_, 0, SeekOrigin::kStart);
  LinkFiles files{Open(kConfHeadFile, OpenMode::kReadWrite), Open(kConfMsgFile, OpenMode::kReadWrite),
                  {}};
  std::vector<std::byte> bytes(kTossSpoolBlock * kSpoolRecordSize);
  std::vector<TossSpoolRecord> block;
  // One flag for each 16-bit value, so a number read from the spool is a valid index whatever it
  // is.
  std::vector<bool> linked(0x10000);
  for (;;) {
    const std::size_t got = spool_->Read(bytes) / kSpoolRecordSize;
    if (got == 0) break;
    block.clear();
    for (std::size_t r = 0; r < got; ++r)
      block.push_back(DecodeTossRecord(
          std::span<const std::byte, kSpoolRecordSize>(bytes.data() + r * kSpoolRecordSize,
                                                      kSpoolRecordSize)));
    // Each conference is linked once per block, from its first record on, so
    // a conference whose texts span two blocks gets both parts.
    std::fill(linked.begin(), linked.end(), false);
    for (std::size_t r = 0; r < block.size(); ++r) {
      // For conferences 300, 301, 300 mLink runs at the first two records. The first call already
      // took the third, so linking it again would list that text twice.
      if (linked[block[r].conference]) continue;
      linked[block[r].conference] = true;
      mLink(files, std::span(block).subspan(r), print_);
    }
    // A block that is not full was the last one.
    if (got < kTossSpoolBlock) break;
  }
  Close(std::move(files.confHead));
  Close(std::move(files.confMsg));
  Fclose(std::move(*spool_));
  spool_.reset();
  // A failing close ends the run above, so the spool is deleted just after both list files were
  // closed successfully.
  platform::RemoveFile(kLinkSpoolFile);
  print_(" \r\n");
}

ReceiverSpool::ReceiverSpool(const SystemRecord& system, SpoolPrinter print)
    : system_(system), print_(std::move(print)) {
  // A store made without the directory would otherwise fail here at every
  // start and never be repaired.
  if (!platform::IsDirectory(kSpoolDir)) platform::MakeDirectories(kSpoolDir);
  spool_ = Fopen(kLinkSpoolFile, "w+b");
  // The size must be a multiple of the record size, because SpoolReceiver writes the buffer out
  // when its fill equals the size exactly.
  pending_.resize(kPendingBytes);
}

// Counts the records accepted for this number, not those on disk; a number outside the table gives
// 0.
std::uint32_t ReceiverSpool::Expected(std::uint16_t conference) const {
  return conference < expected_.size() ? expected_[conference] : 0;
}

void ReceiverSpool::SpoolReceiver(std::uint16_t index, std::uint16_t receiver) {
  const bool user = receiver >= 1 && receiver <= system_.TopUser;
  const bool conference = receiver >= kFirstConference && receiver <= system_.TopConf;
  // Number 0, numbers above the top user or conference and numbers beyond the counting table are
  // reported and skipped. The table test also protects the increment below.
  if ((!user && !conference) || receiver >= expected_.size()) {
    print_(Format("Invalid receiver #%hd in local msg %u.\n", static_cast<short>(receiver),
                  static_cast<unsigned>(index)));
    return;
  }
  assert(spool_ && "receiver spooled after the spool was removed");
  const std::span<std::byte> record = std::span(pending_).subspan(pendingBytes_, kSpoolRecordSize);
  platform::PutU16(record, 0, index);
  platform::PutU16(record, 2, receiver);
  pendingBytes_ += kSpoolRecordSize;
  if (pendingBytes_ == pending_.size()) Flush();
  // LinkAll compares this count with the records it reads back, which reveals a spool that lost
  // some.
  ++expected_[receiver];
  ++records_;
}

void ReceiverSpool::SpoolReceivers(std::uint16_t index, std::span<const std::uint16_t> entries) {
  for (const std::uint16_t entry : entries) SpoolReceiver(index, ReceiverNumber(entry));
}

// Hands the pending bytes to the stream and flushes the stream as well. Nothing pending, or a
// spool already removed, is not an error.
void ReceiverSpool::Flush() {
  if (!spool_ || pendingBytes_ == 0) return;
  Fwrite(*spool_, std::span(pending_).first(pendingBytes_));
  pendingBytes_ = 0;
  (void)spool_->Flush();
}

void ReceiverSpool::LinkAll(const NameTable& names, std::uint16_t textCount) {
  assert(spool_ && "LinkAll after the spool was removed");
  // The work goes on without records: the list file is still emptied, and the conferences in use
  // get empty lists.
  if (records_ == 0) print_("No messages to link.\n");

  // The whole spool, grouped by conference in record order (a counting sort:
  // one pass over the records however many conferences there are).
  Flush();
  Fseek(*spool_, 0, SeekOrigin::kStart);
  std::vector<std::byte> bytes(records_ * kSpoolRecordSize);
  // A short read is not fatal here; the missing records show up below as link errors of their
  // conferences.
  const std::size_t read = spool_->Read(bytes) / kSpoolRecordSize;
  // Counts go one slot too high, so that the running sum turns them into start positions. For
  // conferences 1, 3, 1 the sums give start[1] = 0, start[2] = 2, start[3] = 2 and start[4] = 3:
  // conference 1 owns places 0 and 1, conference 3 place 2.
  std::vector<std::uint32_t> start(kNameCount + 1, 0);
  for (std::size_t r = 0; r < read; ++r) {
    const std::uint16_t conf = platform::GetU16(bytes, r * kSpoolRecordSize + 2);
    if (conf < kNameCount) ++start[conf + 1u];
  }
  for (std::size_t n = 1; n < start.size(); ++n) start[n] += start[n - 1];
  std::vector<std::uint16_t> grouped(start.back());
  {
    // A second copy serves as write positions, because start is still needed below to find each
    // group and its length.
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t r = 0; r < read; ++r) {
      const std::uint16_t conf = platform::GetU16(bytes, r * kSpoolRecordSize + 2);
      if (conf < kNameCount) grouped[fill[conf]++] = platform::GetU16(bytes, r * kSpoolRecordSize);
    }
  }

  // Limits the top numbers of the system record, so the two loops do not overlap and stay within
  // the tables.
  const std::uint16_t lastUser = std::min<std::uint16_t>(system_.TopUser, kFirstConference - 1);
  const std::uint16_t lastConf = std::min<std::uint16_t>(system_.TopConf, kLastNumber);
  File head = Open(kConfHeadFile, OpenMode::kReadWrite);
  // The old lists are gone from here on, so a run that stops before the end needs another repair.
  Creat(kConfMsgFile);
  File msg = Open(kConfMsgFile, OpenMode::kWriteOnly);
  print_("Linking conferences...\n");

  // One range covers users and conferences with the gap between them; without conferences it ends
  // at the last user.
  ConferenceBatch records(head, 1, lastConf >= kFirstConference ? lastConf : lastUser);
  // Every list, back to back as they go to the emptied file, which is
  // written whole before any record points into it.
  std::vector<std::byte> lists;
  lists.reserve(2 * (records_ + kNameCount * kTextListBlock));
  int linked = 0;
  const auto link = [&](std::uint16_t number) {
    // Records of unused numbers stay untouched, and texts spooled for them enter no list.
    if (!names.IsInUse(number)) return;
    print_(Format("%hd\r", ConfShown(number)));
    ConferenceRecord c = records.Get(number);
    if (c.ConfFlags & kConfErased) {
      print_(Format("\nConf %hd is erased\n", ConfShown(number)));
      return;
    }
    const std::uint32_t expected = expected_[number];
    const std::uint32_t found = start[number + 1u] - start[number];
    // If 3 of 5 records came back, the message shows (3:5) and the 3 are linked. Records beyond
    // the expected count are left out.
    const std::uint32_t taken = std::min(found, expected);
    if (found < expected)
      print_(Format("\nLink error in conf %hd. (%u:%u)\n", ConfShown(number), found, expected));
    const std::span<const std::uint16_t> list(grouped.data() + start[number],
                                              std::min<std::size_t>(taken, 0xFFFF));
    c.ConfTexts = static_cast<std::uint16_t>(list.size());
    // Local and anonymous conferences carry no mark. For others it is the place of the last list
    // entry: 5 texts give 4, and an empty list gives 65535 because 0 - 1 wraps in 16 bits.
    c.ExportMark = (c.ConfType == kConfLocal || c.ConfType == kConfAnonymous)
                       ? kNoExportMark
                       : static_cast<std::uint16_t>(c.ConfTexts - 1);
    // The buffer will start at byte 0 of the file, so its present length is this list's file
    // position. The resize then adds zeroed slots, and those the list does not fill stay zero.
    c.TextListPos = static_cast<std::uint32_t>(lists.size());
    lists.resize(lists.size() + 2 * TextListSlots(list.size()), std::byte{0});
    // Taken after the resize, which may move the buffer and would leave an earlier span dangling.
    const std::span<std::byte> block = std::span(lists).subspan(c.TextListPos);
    for (std::size_t k = 0; k < list.size(); ++k) platform::PutU16(block, 2 * k, list[k]);
    records.Put(number, c);
    ++linked;
  };
  // Rising order keeps neighbouring records together in the batch, so they go out in few writes.
  for (std::uint16_t u = 1; u <= lastUser; ++u) link(u);
  for (std::uint16_t n = kFirstConference; n <= lastConf; ++n) link(n);
  Write(msg, lists);
  records.Flush();

  print_(Format("\n\nLinked %u msgs with %u receivers in %hd confs.\n",
                static_cast<unsigned>(textCount), static_cast<unsigned>(records_),
                static_cast<short>(linked)));
  // The spool stays open and on disk; deleting it is left to Remove.
  Close(std::move(head));
  Close(std::move(msg));
}

// Drops what is still pending and deletes the file after closing it. A second call does nothing,
// but spooling or linking afterwards breaks the asserted precondition.
void ReceiverSpool::Remove() {
  if (!spool_) return;
  pendingBytes_ = 0;
  Fclose(std::move(*spool_));
  spool_.reset();
  platform::RemoveFile(kLinkSpoolFile);
}

}  // namespace common
