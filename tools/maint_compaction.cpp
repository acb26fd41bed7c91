// tools/maint_compaction.cpp: the new files of a compacted store, one file
// at a time, each from the image read at the start and the plan: texts
// (headers, bodies, spills), conferences, users, the smaller index files,
// and the system record with the GIT last.
#include "tools/maint_compaction.h"

#include <algorithm>
#include <span>

#include "common/conference_record.h"
#include "common/list_block.h"
#include "common/msgid_index.h"
#include "common/read_bitmap.h"
#include "common/system_file.h"
#include "common/text_header.h"
#include "common/text_list.h"
#include "common/user_record.h"
#include "platform/file/byte_order.h"
#include "tools/maint_read_marks.h"

namespace tools {

namespace fs = std::filesystem;
using common::TextHeader;

namespace {

// Counted in kept texts: with 10000 of them the copying loop calls the step twice, after 4096 and
// after 8192, and WriteCompactedStore calls it once more when the text files are finished.
constexpr std::size_t kBodiesPerStep = 4096;
// 4 MiB, the least that is asked for in one read of the old bodies; a longer body enlarges the
// window for itself.
constexpr std::size_t kBodyWindow = std::size_t{4} << 20;

// The caller must pass at least as many slots as entries, since each entry is stored without a
// bounds check. Unused slots stay zero: 3 entries in 16 slots give 32 bytes, of which the first 6
// are filled.
Bytes EncodeEntries(std::span<const std::uint16_t> entries, std::size_t slots) {
  Bytes block(2 * slots, std::byte{0});
  for (std::size_t i = 0; i < entries.size(); ++i) platform::PutU16(block, 2 * i, entries[i]);
  return block;
}

// A view into the image, not a copy, so it lives no longer than `store`. The index is an old one
// and is not checked here.
std::span<const std::byte, common::kTextHeaderSize> HeaderBytes(const MaintStoreFiles& store, std::size_t index) {
  return std::span<const std::byte, common::kTextHeaderSize>(
      store.headers.data() + index * common::kTextHeaderSize, common::kTextHeaderSize);
}

// The number is not checked; WriteConferences keeps it below the count of whole records in the
// image.
std::span<const std::byte, common::kConferenceRecordSize> ConferenceBytes(const MaintStoreFiles& store,
                                                                           std::size_t number) {
  return std::span<const std::byte, common::kConferenceRecordSize>(
      store.confHead.data() + number * common::kConferenceRecordSize, common::kConferenceRecordSize);
}

// Gives the old indices, in stored order. The first ones come from the header itself and the rest
// from the spill, which is looked at only when the count exceeds what the header holds. The count
// is capped at kMaxComments first, so a larger stored count cannot lengthen the list.
std::vector<std::uint16_t> StoredComments(const MaintStoreFiles& store, const TextHeader& h) {
  const std::size_t count = std::min<std::size_t>(h.RplCount, common::kMaxComments);
  std::vector<std::uint16_t> out(h.Rpl.begin(), h.Rpl.begin() + std::min(count, common::kHeaderComments));
  for (std::size_t k = common::kHeaderComments; k < count; ++k)
    out.push_back(platform::GetU16(store.rplSpill, h.RplSpillPos + 2 * (k - common::kHeaderComments)));
  return out;
}

// The files of the texts themselves, in one pass over the kept texts.
class TextWriter {
 public:
  // Only references are kept, so the store, the plan and the step must outlive the writer.
  TextWriter(const MaintStoreFiles& store, const MaintPlan& plan, const MaintStep& step)
      : store_(store), plan_(plan), step_(step) {}

  // Walks the kept texts in plan order and appends one header for each, so the order of `keptOld`
  // decides the new index of a text. `bytes` is set once everything is appended but before the
  // files are finished, so it means something only when nullopt is returned.
  std::optional<std::string> Write(std::uint64_t& bytes) {
    const fs::path tmp = store_.dir / kMaintTmpDir;
    std::optional<platform::File> oldBodies =
        platform::File::Open(store_.dir / "dat/msgtxt.dat", platform::OpenMode::kReadOnly);
    if (!oldBodies) return std::string("cannot read dat/msgtxt.dat");
    auto head = StagedFile::Create(tmp / "msghdr.dat");
    auto body = StagedFile::Create(tmp / "msgtxt.dat");
    auto rcv = StagedFile::Create(tmp / "spillrcv.dat");
    auto rpl = StagedFile::Create(tmp / "spillrpl.dat");
    if (!head || !body || !rcv || !rpl) return std::string("cannot create the new text files");
    for (std::size_t j = 0; j < plan_.keptOld.size(); ++j) {
      // The decoded header is changed in place by the helpers below; fields that none of them
      // touches reach the new file as they were.
      TextHeader h = common::DecodeTextHeader(HeaderBytes(store_, plan_.keptOld[j]));
      if (!CopyBody(*oldBodies, h, *body)) return std::string("cannot read a body of dat/msgtxt.dat");
      WriteReceivers(plan_.receivers[plan_.keptOld[j]], h, *rcv);
      WriteComments(h, *rpl);
      // A parent index outside the plan becomes kNoParent. One inside takes the plan's entry as it
      // stands, without a separate test for kGoneText as the comment lists have.
      if (h.Parent != common::kNoParent)
        h.Parent = h.Parent < plan_.newIndex.size() ? plan_.newIndex[h.Parent] : common::kNoParent;
      // Appended last, because the body and spill positions in the header are known only after
      // those parts have been written.
      head->Append(common::EncodeTextHeader(h));
      // Counting from j + 1 keeps the first text from triggering a call. The step may be empty, so
      // it is tested before it is called.
      if ((j + 1) % kBodiesPerStep == 0 && step_) step_();
    }
    bytes = head->Offset() + body->Offset() + rcv->Offset() + rpl->Offset();
    for (StagedFile* f : {&*head, &*body, &*rcv, &*rpl})
      if (!f->Finish()) return std::string("cannot write the new text files");
    return std::nullopt;
  }

 private:
  // Bodies are read through a window of the old file: kept bodies follow
  // each other in the file as their texts do, so the window moves forward
  // in large reads instead of one read per body.
  bool CopyBody(platform::File& from, TextHeader& h, StagedFile& to) {
    // A text without a body keeps the invalid position as its marker, and nothing is appended for
    // it.
    if (h.BodyPos == common::kInvalidBodyPos) return true;
    const std::uint64_t begin = h.BodyPos, end = begin + h.BodyLength;
    // The window is refilled unless it covers the whole body. With 4194304 bytes held from 0, a
    // body at 4194000 of length 1000 ends at 4195000, so a new window starts at 4194000. A body
    // that lies before the window also refills it, so order matters for speed only, not for
    // correctness.
    if (begin < windowAt_ || end > windowAt_ + window_.size()) {
      window_.resize(std::max<std::size_t>(kBodyWindow, h.BodyLength));
      windowAt_ = begin;
      // Near the end of the file fewer bytes than asked for are normal, so the window shrinks to
      // what was read. It is a failure only when the body itself is not covered.
      window_.resize(from.ReadAt(begin, window_));
      if (window_.size() < h.BodyLength) return false;
    }
    const std::byte nul{0};
    // The old position was saved in `begin` above; from here on the header names the place in the
    // new file, taken before the append moves it.
    h.BodyPos = static_cast<std::uint32_t>(to.Offset());
    to.Append(std::span(window_).subspan(begin - windowAt_, h.BodyLength));
    // The NUL is not counted in BodyLength: after a body of 10 bytes at 0 the next one starts at
    // 11.
    to.Append(std::span(&nul, 1));
    return true;
  }

  // The list comes from the plan, not from the old header. RcvCount covers header and spill
  // together, and it alone tells whether there is a spill: position 0 is written when there is
  // none, but is also where the first block goes.
  void WriteReceivers(const std::vector<std::uint16_t>& receivers, TextHeader& h, StagedFile& spill) {
    h.RcvCount = static_cast<std::uint16_t>(receivers.size());
    h.Rcv = {};
    std::copy_n(receivers.begin(), std::min(receivers.size(), common::kHeaderReceivers), h.Rcv.begin());
    h.RcvSpillPos = 0;
    if (receivers.size() <= common::kHeaderReceivers) return;
    const auto spilled = std::span(receivers).subspan(common::kHeaderReceivers);
    h.RcvSpillPos = static_cast<std::uint32_t>(spill.Offset());
    spill.Append(EncodeEntries(spilled, common::BlockRoom(spilled.size(), common::kSpillBlock)));
  }

  // The old list must be read before the count, the entries and the spill position are
  // overwritten, since StoredComments finds it through them. Links to gone texts are left out and
  // the rest close up in their old order, so a list may shrink enough to need no spill any more.
  void WriteComments(TextHeader& h, StagedFile& spill) {
    std::vector<std::uint16_t> comments;
    for (const std::uint16_t c : StoredComments(store_, h))
      if (c < plan_.newIndex.size() && plan_.newIndex[c] != kGoneText) comments.push_back(plan_.newIndex[c]);
    h.RplCount = static_cast<std::uint16_t>(comments.size());
    h.Rpl = {};
    std::copy_n(comments.begin(), std::min(comments.size(), common::kHeaderComments), h.Rpl.begin());
    h.RplSpillPos = 0;
    if (comments.size() <= common::kHeaderComments) return;
    // The room of the next block too, as the saver's rule for adding the
    // next comment in place expects.
    const auto spilled = std::span(comments).subspan(common::kHeaderComments);
    h.RplSpillPos = static_cast<std::uint32_t>(spill.Offset());
    spill.Append(EncodeEntries(spilled, common::BlockRoom(spilled.size(), common::kSpillBlock)));
  }

  const MaintStoreFiles& store_;
  const MaintPlan& plan_;
  const MaintStep& step_;
  Bytes window_;
  // Old file offset of the first byte in `window_`. The window starts empty, so the first body
  // with any length causes a read.
  std::uint64_t windowAt_ = 0;
};

// Works on a copy of the old heads, so bytes past the last handled record are carried over
// unchanged. The heads are staged only after the lists they point into are finished.
std::optional<std::string> WriteConferences(const MaintStoreFiles& store, const MaintPlan& plan) {
  const fs::path tmp = store.dir / kMaintTmpDir;
  auto msg = StagedFile::Create(tmp / "confmsg.dat");
  if (!msg) return std::string("cannot create the new conference lists");
  Bytes heads = store.confHead;
  const std::size_t records = std::min(store.confHead.size() / common::kConferenceRecordSize, plan.lists.size());
  for (std::size_t n = 0; n < records; ++n) {
    common::ConferenceRecord c = common::DecodeConference(ConferenceBytes(store, n));
    const std::vector<std::uint16_t> stored = StoredTextList(store, c);
    const std::vector<std::uint16_t>& after = plan.lists[n];
    std::vector<std::uint16_t> list;
    std::uint16_t mark = c.ExportMark;
    // Positions are removed from the end, so each one still names its place.
    std::vector<std::size_t> removed;
    // Walks the stored list and the planned one together, which needs the planned list to keep the
    // stored order. With stored {5, 8, 9, 12} and planned {5, 9, 12}, `a` waits at 9 while 8 is
    // passed, and position 1 is removed.
    for (std::size_t k = 0, a = 0; k < stored.size(); ++k) {
      const bool stays = a < after.size() && after[a] == stored[k];
      if (stays) ++a;
      // An entry the plan leaves in the list is still removed when its text is gone. `a` has moved
      // on already, so the entries after it keep matching.
      const bool live = stored[k] < plan.newIndex.size() && plan.newIndex[stored[k]] != kGoneText;
      if (stays && live) list.push_back(plan.newIndex[stored[k]]);
      else removed.push_back(k);
    }
    for (auto k = removed.rbegin(); k != removed.rend(); ++k) mark = common::ExportMarkAfterRemove(mark, *k);
    c.ExportMark = mark;
    // The board deletes a user or a conference by its name alone; the
    // record is marked erased here, as the store check expects of a number
    // whose name is wrapped in parentheses. The number stays taken by its
    // name, so it is still never given again.
    const bool deletedUser = std::find(plan.deletedUsers.begin(), plan.deletedUsers.end(), n) != plan.deletedUsers.end();
    if (n != 0 && (store.names.IsErased(static_cast<std::uint16_t>(n)) || deletedUser))
      c.ConfFlags = static_cast<std::uint8_t>(c.ConfFlags | common::kConfErased);
    // Counts the list as written, after both reasons for removal, so it agrees with the block
    // appended below.
    c.ConfTexts = static_cast<std::uint16_t>(list.size());
    c.TextListPos = static_cast<std::uint32_t>(msg->Offset());
    msg->Append(common::EncodeTextList(list));
    const common::ConferenceBytes bytes = common::EncodeConference(c);
    std::copy(bytes.begin(), bytes.end(), heads.begin() + static_cast<std::ptrdiff_t>(n * common::kConferenceRecordSize));
  }
  if (!msg->Finish()) return std::string("cannot write the new conference lists");
  return StageWholeFile(store.dir, "confhead.dat", heads);
}

// The bitmap width follows from the GIT capacity, which the compaction does not change; `keptOld`
// tells which old bit belongs to each new index.
std::optional<std::string> WriteBitmaps(const MaintStoreFiles& store, const MaintPlan& plan) {
  return StageWholeFile(store.dir, "ubitm.dat",
                        CompactReadMarks(store.bitmaps, common::BitmapBytes(store.system.GitCapacity), plan.keptOld));
}

// Order and repeated entries are kept. The range test comes first, so an index the plan does not
// know is dropped instead of read past the end.
std::vector<std::uint16_t> Remapped(const MaintPlan& plan, std::span<const std::uint16_t> indices) {
  std::vector<std::uint16_t> out;
  for (const std::uint16_t i : indices)
    if (i < plan.newIndex.size() && plan.newIndex[i] != kGoneText) out.push_back(plan.newIndex[i]);
  return out;
}

// Users without a marked list are skipped and their records stay byte for byte. A list that loses
// all its texts gets count 0 and kNoMarkedList, so it takes no room in the new file.
std::optional<std::string> WriteUsers(const MaintStoreFiles& store, const MaintPlan& plan) {
  if (!store.marked) return std::nullopt;  // nobody ever marked a text
  Bytes users = store.users;
  Bytes marked;
  const std::size_t records = users.size() / common::kUserRecordSize;
  for (std::size_t u = 0; u < records; ++u) {
    const auto at = users.begin() + static_cast<std::ptrdiff_t>(u * common::kUserRecordSize);
    common::UserRecord r = common::DecodeUser(std::span(&*at, common::kUserRecordSize));
    if (r.MarkedCount == 0 || r.MarkedPos == common::kNoMarkedList) continue;
    std::vector<std::uint16_t> list;
    // Stops at the end of the file even if the count promises more: a count of 5 at position 100
    // in a file of 106 bytes gives 3 entries.
    for (std::size_t k = 0; k < r.MarkedCount && r.MarkedPos + 2 * k + 2 <= store.marked->size(); ++k)
      list.push_back(platform::GetU16(*store.marked, r.MarkedPos + 2 * k));
    list = Remapped(plan, list);
    r.MarkedCount = static_cast<std::uint16_t>(list.size());
    r.MarkedPos = common::kNoMarkedList;
    if (!list.empty()) {
      // Taken before the block is inserted, so it is the offset where this block will start.
      r.MarkedPos = static_cast<std::uint32_t>(marked.size());
      const Bytes block = EncodeEntries(list, common::BlockRoom(list.size(), 16));
      marked.insert(marked.end(), block.begin(), block.end());
    }
    const auto bytes = common::EncodeUser(r);
    std::copy(bytes.begin(), bytes.end(), at);
  }
  if (auto failed = StageWholeFile(store.dir, "marked.dat", marked)) return failed;
  return StageWholeFile(store.dir, "users.dat", users);
}

// An odd last byte is ignored. The new queue is written without spare slots, so its file size
// gives its length.
std::optional<std::string> WriteNetmailQueue(const MaintStoreFiles& store, const MaintPlan& plan) {
  if (!store.netmail) return std::nullopt;
  std::vector<std::uint16_t> queue;
  for (std::size_t at = 0; at + 2 <= store.netmail->size(); at += 2) queue.push_back(platform::GetU16(*store.netmail, at));
  queue = Remapped(plan, queue);
  return StageWholeFile(store.dir, "netmail.dat", EncodeEntries(queue, queue.size()));
}

// Checksums are carried over as they are and only the text index changes. The merge comes after
// all the additions and before the encoding; messages it passes to its callback are discarded.
std::optional<std::string> WriteMsgidIndex(const MaintStoreFiles& store, const MaintPlan& plan) {
  if (!store.mid) return std::nullopt;
  const common::MsgidIndex old = common::MsgidIndex::Decode(*store.mid);
  common::MsgidIndex fresh;
  for (const common::MidEntry& e : old.Entries())
    if (e.TextIndex < plan.newIndex.size() && plan.newIndex[e.TextIndex] != kGoneText)
      fresh.MidAdd(e.MidCrc, e.MidSum, plan.newIndex[e.TextIndex]);
  fresh.MidMerge(static_cast<std::uint16_t>(plan.keptOld.size()), [](std::string_view) {});
  return StageWholeFile(store.dir, "mid.dat", fresh.Encode());
}

// Without deleted users nothing is staged for the names. Otherwise the new table is laid over the
// old file's bytes, which grow if it is longer but are never cut, so anything behind the table
// survives.
std::optional<std::string> WriteNames(const MaintStoreFiles& store, const MaintPlan& plan) {
  if (plan.deletedUsers.empty()) return std::nullopt;
  common::NameTable names = store.names;
  for (const std::uint16_t u : plan.deletedUsers) names.SetInMemory(u, common::ErasedName(names.Name(u)));
  Bytes bytes = store.namesFile;
  const Bytes table = names.Encode();
  if (bytes.size() < table.size()) bytes.resize(table.size());
  std::copy(table.begin(), table.end(), bytes.begin());
  return StageWholeFile(store.dir, "names.dat", bytes);
}

std::optional<std::string> WriteSystem(const MaintStoreFiles& store, const MaintPlan& plan) {
  common::SystemRecord system = store.system;
  system.TextCount = static_cast<std::uint16_t>(plan.keptOld.size());
  // Capped so the unsigned count cannot wrap: 3 deletions against a count of 2 give 0, not 65535.
  const std::size_t deleted = std::min<std::size_t>(plan.deletedUsers.size(), system.UserCount);
  system.UserCount = static_cast<std::uint16_t>(system.UserCount - deleted);
  common::Git git(store.git.Capacity());
  // New entry j takes the global number of the text's old entry; the table starts fresh, so no
  // number of a gone text is carried into it.
  for (std::size_t j = 0; j < plan.keptOld.size(); ++j) git.Set(j, store.git.GitNumber(plan.keptOld[j]).number);
  Bytes bytes = store.systemFile;
  const auto record = common::EncodeSystem(system);
  // Only the record and the table are laid over the old image; other bytes of the file remain as
  // they were.
  std::copy(record.begin(), record.end(), bytes.begin());
  const Bytes table = git.Encode();
  std::copy(table.begin(), table.end(), bytes.begin() + static_cast<std::ptrdiff_t>(common::kGitOffset));
  return StageWholeFile(store.dir, "system.dat", bytes);
}

}  // namespace

// Sums the same four files that TextWriter::Write measures, so the sizes before and after can be
// compared directly.
std::uint64_t TextFileBytes(const MaintStoreFiles& store) {
  return store.headers.size() + store.bodyBytes + store.rcvSpill.size() + store.rplSpill.size();
}

// Stops at the first failure and leaves what is already staged where it is; cleaning up is not
// done here.
std::optional<std::string> WriteCompactedStore(const MaintStoreFiles& store, const MaintPlan& plan,
                                               CompactedSizes& sizes, const MaintStep& step) {
  if (auto failed = TextWriter(store, plan, step).Write(sizes.textFileBytes)) return failed;
  if (step) step();
  using Writer = std::optional<std::string> (*)(const MaintStoreFiles&, const MaintPlan&);
  for (const Writer write : {WriteConferences, WriteBitmaps, WriteUsers, WriteNetmailQueue, WriteMsgidIndex,
                             WriteNames, WriteSystem}) {
    if (auto failed = write(store, plan)) return failed;
    // Called even when a writer had nothing to stage, so the number of steps does not depend on
    // which optional files the store has.
    if (step) step();
  }
  return std::nullopt;
}

}  // namespace tools
