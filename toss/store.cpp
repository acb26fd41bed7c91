// toss/store.cpp: the tosser's reads and appends of the text store, held
// back in blocks and written in the order store.h states.
#include "toss/store.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>

#include "platform/file/byte_order.h"
#include "common/fatal_report.h"
#include "common/name_table.h"
#include "common/text_list.h"
#include "toss/toss_log.h"

namespace toss {
namespace {

using common::SeekOrigin;
using common::Stream;

// Keeps the store's header, body and reply files behind memory buffers, so that many small reads
// and appends cost few system calls. SaveImported drives an import: it appends the body, enters
// the text in its parent's reply list through AddComment, appends the header and spools the
// conference link, which LinkPass later hands to the linker. New headers are written after the
// bodies and reply lists they point into. Reads see held data too: ReadHeader looks in the held
// headers and in a window patched with held marks, and ReadBody flushes held bodies first.
std::span<const std::byte> AsBytes(std::string_view s) {
  return {reinterpret_cast<const std::byte*>(s.data()), s.size()};
}

std::uint64_t Tell(Stream& s) { return s.Tell().value_or(0); }

void SeekEnd(Stream& s) { common::Fseek(s, 0, SeekOrigin::kEnd); }

constexpr std::uint32_t kGitDeleted = 0x80000000u;

// Bytes held back per file before they are written: a few system calls per
// packet instead of several per text.
constexpr std::size_t kWriteBehind = 64 * 1024;
// Bytes of the header or body file fetched at once for reading: a scan
// walks both files forward, a few texts apart.
constexpr std::size_t kReadWindow = 64 * 1024;
// Held marks this many records apart or closer go back in one write,
// together with the records between them as the file has them now.
constexpr std::size_t kMarkGap = 16;

void FlushStream(Stream& s, const char* routine) {
  errno = 0;
  if (!s.Flush()) common::ReportError(routine, "fflush", 1, "store", __LINE__);
}

}  // namespace

void Store::ReadSystem() {
  Stream f = common::Fopen(kSystemFile, "rb");
  std::array<std::byte, common::kSystemRecordSize> raw{};
  common::fGet(f, raw, 0);
  common::Fclose(std::move(f));
  system = common::DecodeSystem(raw);
}

void Store::SaveSys() {
  Stream f = common::Fopen(kSystemFile, "r+b");
  common::fPut(f, common::EncodeSystem(system), 0);
  common::Fclose(std::move(f));
  // The lock is removed only if this object marked it and no text number has been used since
  // nextTextAtStart; otherwise it stays on disk.
  if (system.NextText == nextTextAtStart && dirtyMarked_) {
    std::error_code ec;
    std::filesystem::remove(kDirtyLock, ec);
    dirtyMarked_ = false;
  }
}

void Store::ReadNames(const std::array<std::uint8_t, 256>& lower) {
  Stream f = common::Fopen(common::kNamesFile, "rb");
  const std::size_t count = static_cast<std::size_t>(system.TopConf) + 1;
  std::vector<std::byte> all(count * common::kNameRecordSize);
  const std::size_t got = f.Read(all);
  common::Fclose(std::move(f));
  names.assign(count, {});
  lowerNames.assign(static_cast<std::size_t>(system.TopUser) + 1, {});
  // Stops at the last whole record: if two and a half records were read, i takes 0 and 1 and the
  // remaining names stay empty.
  for (std::size_t i = 0; i < count && (i + 1) * common::kNameRecordSize <= got; ++i)
    names[i] = common::DecodeNameRecord(
        std::span(all).subspan(i * common::kNameRecordSize, common::kNameRecordSize));
  for (std::size_t i = 0; i < lowerNames.size() && i < names.size(); ++i) {
    std::string l = names[i];
    for (char& c : l) c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
    lowerNames[i] = std::move(l);
  }
}

void Store::OpenTexts() {
  headers_ = common::Fopen(kHeaderFile, "r+b");
  bodies_ = common::Fopen(kBodyFile, "r+b");
  // From here on bodyEnd_ is the end the file will have once the held bytes are written, not its
  // present size.
  bodyEnd_ = common::Fseek(*bodies_, 0, SeekOrigin::kEnd);
  if (!std::filesystem::exists(kReplySpillFile)) common::Creat(kReplySpillFile);
  replySpill_ = common::Fopen(kReplySpillFile, "r+b");
}

void Store::CloseTexts() {
  if (TextsOpen()) FlushTexts();
  // Held marks are dropped here, not written; WriteHeldHeaders has to run earlier for them to
  // reach the file.
  heldMarks_.clear();
  headerWindow_.clear();
  bodyWindow_.clear();
  for (auto* s : {&headers_, &bodies_, &replySpill_}) {
    if (!s->has_value()) continue;
    common::Fclose(std::move(**s));
    s->reset();
  }
}

void Store::FlushTexts() {
  FlushBodies();
  FlushReplySpill();
  FlushHeaders();
}

void Store::FlushBodies() {
  if (heldBodies_.empty()) return;
  // bodyEnd_ already counts the held bytes, so the write starts that far before it: with an end of
  // 1000 and 200 bytes held, at 800.
  common::Fseek(*bodies_, static_cast<std::int64_t>(bodyEnd_ - heldBodies_.size()),
                SeekOrigin::kStart);
  common::Fwrite(*bodies_, AsBytes(heldBodies_));
  FlushStream(*bodies_, "FlushBodies");
  heldBodies_.clear();
  // The window may have been cut short at the old end of the file and would miss the new bytes.
  bodyWindow_.clear();
}

void Store::FlushReplySpill() {
  if (!replySpillWritten_) return;
  FlushStream(*replySpill_, "FlushReplySpill");
  replySpillWritten_ = false;
}

void Store::FlushHeaders() {
  if (heldHeaders_.empty()) return;
  // AppendHeader can come here directly with a full block, so the data the headers point to is
  // written first in this routine as well.
  FlushBodies();
  FlushReplySpill();
  // The hook, if set, runs when bodies and reply lists are out and the headers are not; with no
  // header held it isn't called.
  if (beforeHeaders_) beforeHeaders_();
  common::Fseek(*headers_, static_cast<std::int64_t>(heldFirst_) * common::kTextHeaderSize,
                SeekOrigin::kStart);
  common::Fwrite(*headers_, heldHeaders_);
  FlushStream(*headers_, "FlushHeaders");
  heldHeaders_.clear();
  headerWindow_.clear();  // it may hold what the file had there before
}

void Store::AppendBody(std::string_view body) {
  heldBodies_.append(body);
  bodyEnd_ += body.size();
  if (heldBodies_.size() >= kWriteBehind) FlushBodies();
}

void Store::AppendHeader(std::uint16_t index, const common::TextHeader& header) {
  const std::size_t held = heldHeaders_.size() / common::kTextHeaderSize;
  // Held headers go out in one write and so must form one unbroken range from heldFirst_; an index
  // that doesn't follow on flushes that range first.
  if (held > 0 && index != heldFirst_ + held) FlushHeaders();
  if (heldHeaders_.empty()) heldFirst_ = index;
  const auto rec = common::EncodeTextHeader(header);
  heldHeaders_.insert(heldHeaders_.end(), rec.begin(), rec.end());
  if (heldHeaders_.size() >= kWriteBehind) FlushHeaders();
}

void Store::MarkDirty() {
  if (dirtyMarked_) return;
  if (!std::filesystem::exists(kDirtyLock)) common::Creat(kDirtyLock);
  dirtyMarked_ = true;
}

// The held headers come first because the file doesn't have them yet.
common::TextHeader Store::ReadHeader(std::uint16_t index) {
  common::TextHeaderBytes raw{};
  const std::size_t held = heldHeaders_.size() / common::kTextHeaderSize;
  if (index >= heldFirst_ && index < heldFirst_ + held) {
    const auto at = heldHeaders_.begin() +
                    static_cast<std::ptrdiff_t>((index - heldFirst_) * common::kTextHeaderSize);
    std::copy_n(at, raw.size(), raw.begin());
  } else if (const std::byte* at = HeaderInWindow(index)) {
    std::copy_n(at, raw.size(), raw.begin());
  } else {
    common::fGet(*headers_, raw, index);  // reports the missing record
  }
  return common::DecodeTextHeader(raw);
}

// Returns null when the file has no whole record at index. The pointer goes into headerWindow_ and
// is good until the next refill or header flush, so the record has to be copied at once.
const std::byte* Store::HeaderInWindow(std::uint16_t index) {
  constexpr std::size_t size = common::kTextHeaderSize;
  const auto covers = [&] {
    return index >= headerWindowFirst_ &&
           static_cast<std::size_t>(index - headerWindowFirst_) < headerWindow_.size() / size;
  };
  if (!covers()) {
    headerWindow_.resize(kReadWindow / size * size);
    common::Fseek(*headers_, static_cast<std::int64_t>(index) * size, SeekOrigin::kStart);
    const std::size_t got = headers_->Read(headerWindow_);
    headerWindow_.resize(got - got % size);
    headerWindowFirst_ = index;
    // The file doesn't have the held marks yet. Patching them in the order they were held lets the
    // later of two marks for one text win.
    for (const auto& [at, rec] : heldMarks_) PatchHeaderWindow(at, rec);
    if (!covers()) return nullptr;
  }
  return headerWindow_.data() + (index - headerWindowFirst_) * size;
}

void Store::PatchHeaderWindow(std::uint16_t index, std::span<const std::byte> record) {
  constexpr std::size_t size = common::kTextHeaderSize;
  if (index < headerWindowFirst_ || static_cast<std::size_t>(index - headerWindowFirst_) >= headerWindow_.size() / size)
    return;
  std::copy(record.begin(), record.end(),
            headerWindow_.begin() +
                static_cast<std::ptrdiff_t>((index - headerWindowFirst_) * size));
}

// A header still in the held block is changed there and goes out with it; any other is put to the
// file right away, and the window is kept in step.
void Store::WriteHeader(std::uint16_t index, const common::TextHeader& header) {
  const auto rec = common::EncodeTextHeader(header);
  const std::size_t held = heldHeaders_.size() / common::kTextHeaderSize;
  if (index >= heldFirst_ && index < heldFirst_ + held) {
    std::copy(rec.begin(), rec.end(),
              heldHeaders_.begin() +
                  static_cast<std::ptrdiff_t>((index - heldFirst_) * common::kTextHeaderSize));
    return;
  }
  FlushReplySpill();  // the header may point into it
  common::fPut(*headers_, rec, index);
  PatchHeaderWindow(index, rec);
  // An older mark for this text would otherwise overwrite the new record when WriteHeldHeaders
  // runs.
  std::erase_if(heldMarks_, [&](const auto& m) { return m.first == index; });
}

// Puts off writing the changed header of an older text until WriteHeldHeaders; until then
// ReadHeader finds it through the patched window.
void Store::HoldHeader(std::uint16_t index, const common::TextHeader& header) {
  const std::size_t held = heldHeaders_.size() / common::kTextHeaderSize;
  if (index >= heldFirst_ && index < heldFirst_ + held) {
    WriteHeader(index, header);  // a new text: it goes out behind its body anyway
    return;
  }
  const auto rec = common::EncodeTextHeader(header);
  heldMarks_.emplace_back(index, rec);
  PatchHeaderWindow(index, rec);
}

void Store::WriteHeldHeaders() {
  if (heldMarks_.empty()) return;
  constexpr std::size_t size = common::kTextHeaderSize;
  FlushReplySpill();  // the headers may point into it
  // Stable: of two marks for one text the later one is written last.
  std::stable_sort(heldMarks_.begin(), heldMarks_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::byte> run;
  for (std::size_t i = 0; i < heldMarks_.size();) {
    // Entries i up to but not including j form one run. With a gap of 16, marks 10, 20 and 40 give
    // two: 20 joins 10, while 40 is 20 records on and starts the next. The first run spans 11
    // records, both ends included.
    std::size_t j = i + 1;
    while (j < heldMarks_.size() && 
           static_cast<std::size_t>(heldMarks_[j].first - heldMarks_[j - 1].first) <= kMarkGap) ++j;
    const std::uint16_t first = heldMarks_[i].first;
    run.resize((heldMarks_[j - 1].first - first + 1u) * size);
    common::Fseek(*headers_, static_cast<std::int64_t>(first) * size, SeekOrigin::kStart);
    // The whole run is read back first, since writing it also rewrites the unmarked records in
    // between. If the file can't supply all of it, each mark is put on its own instead.
    if (headers_->Read(run) == run.size()) {
      for (std::size_t k = i; k < j; ++k)
        std::copy(heldMarks_[k].second.begin(), heldMarks_[k].second.end(),
                  run.begin() + static_cast<std::ptrdiff_t>((heldMarks_[k].first - first) * size));
      // The read moved the file position, so it is set back to the start of the run.
      common::Fseek(*headers_, static_cast<std::int64_t>(first) * size, SeekOrigin::kStart);
      common::Fwrite(*headers_, run);
    } else {
      for (std::size_t k = i; k < j; ++k)
        common::fPut(*headers_, heldMarks_[k].second, heldMarks_[k].first);
    }
    i = j;
  }
  FlushStream(*headers_, "WriteHeldHeaders");
  heldMarks_.clear();
}

// Returns at most max bytes of the body from offset on, and an empty string if the header has no
// body or offset is at or past its end.
std::string Store::ReadBody(const common::TextHeader& header, std::size_t offset,
                            std::size_t max) {
  if (header.BodyPos == common::kInvalidBodyPos || offset >= header.BodyLength) return {};
  // The wanted body may still be held in memory, where a read of the file wouldn't find it.
  FlushBodies();
  const std::size_t n = std::min<std::size_t>(max, header.BodyLength - offset);
  const std::uint64_t from = std::uint64_t{header.BodyPos} + offset;
  // The whole piece has to lie in the window. With 500 bytes cached from 1000, asking for 100
  // bytes at 1450 refills the window from 1450.
  if (from < bodyWindowPos_ || from + n > bodyWindowPos_ + bodyWindow_.size()) {
    bodyWindow_.resize(std::max(kReadWindow, n));
    common::Fseek(*bodies_, static_cast<std::int64_t>(from), SeekOrigin::kStart);
    const std::size_t got = bodies_->Read(
        std::span(reinterpret_cast<std::byte*>(bodyWindow_.data()), bodyWindow_.size()));
    bodyWindow_.resize(got);
    bodyWindowPos_ = from;
  }
  const std::size_t at = static_cast<std::size_t>(from - bodyWindowPos_);
  if (at >= bodyWindow_.size()) return {};  // past the end of the file
  return bodyWindow_.substr(at, n);
}

// The first replies are kept in the parent's header, later ones in the spill file in blocks of
// five; the arithmetic needs kHeaderComments to be 5. At kMaxComments the new reply isn't entered
// and the parent stays as it is.
void Store::AddComment(std::uint16_t parent, std::uint16_t comment) {
  common::TextHeader p = ReadHeader(parent);
  const std::uint16_t count = p.RplCount;
  if (count >= common::kMaxComments) return;
  std::array<std::byte, 2> entry{};
  platform::PutU16(entry, 0, comment);
  if (count < common::kHeaderComments) {
    p.Rpl[count] = comment;
  } else if ((count - 5) % 5 != 0) {
    // The block still has a free place: at count 7 two entries are spilled, so the new one goes to
    // RplSpillPos + 4.
    common::Fseek(*replySpill_, static_cast<std::int64_t>(p.RplSpillPos) + 2 * (count - 5),
                  SeekOrigin::kStart);
    common::Fwrite(*replySpill_, entry);
    replySpillWritten_ = true;
  } else {
    // The spill block is full (or there is none yet): move the list to the
    // end of the file with room for the next block of five.
    const std::size_t spilled = count - 5u;
    // At count 10 five entries are spilled: the new list has room for ten, takes over the old
    // five, gets the new entry at byte 10 and leaves the rest zero. The old block stays in the
    // file, but the header no longer points to it.
    std::vector<std::byte> list((spilled + 5) * 2);
    if (spilled > 0) {
      common::Fseek(*replySpill_, p.RplSpillPos, SeekOrigin::kStart);
      (void)replySpill_->Read(std::span(list).first(spilled * 2));
    }
    platform::PutU16(list, spilled * 2, comment);
    // The end is taken before the write, so RplSpillPos is where the list begins.
    SeekEnd(*replySpill_);
    p.RplSpillPos = static_cast<std::uint32_t>(Tell(*replySpill_));
    common::Fwrite(*replySpill_, list);
    replySpillWritten_ = true;
  }
  p.RplCount = static_cast<std::uint16_t>(count + 1);
  WriteHeader(parent, p);
}

void Store::Spool(std::uint16_t conference, std::uint16_t index) {
  // Made with the first stored text, so a run that stores none leaves LinkPass nothing to link.
  if (!linkSpool_) {
    std::error_code ec;
    std::filesystem::create_directories(common::kSpoolDir, ec);  // a store made by hand may lack it
    linkSpool_.emplace([](std::string_view text) { ConsoleWrite(text); });
  }
  linkSpool_->SpoolLink(index, conference);
}

// Stores a text under index TextCount, or returns kRefused before anything is changed. The
// counters move on in memory only; SaveSys writes them to disk.
SaveResult Store::SaveImported(common::TextHeader& header, std::string body,
                               const ByteTable& table, std::uint16_t conference) {
  if (!common::CanStoreText(system)) return SaveResult::kRefused;
  if (common::TossNearlyFull(system)) {
    TossLog("%s", std::string(common::kTossNearlyFullText).c_str());
    nearlyFull = true;
  }
  // Comes before the first change to the store, so a run that breaks off halfway leaves the lock
  // behind.
  MarkDirty();
  const std::uint16_t index = system.TextCount;
  header.Arrived = static_cast<std::uint32_t>(std::time(nullptr));
  // One of two closing CRs is dropped: "Hi\r\r" becomes "Hi\r".
  if (body.size() >= 2 && body.ends_with("\r\r")) body.pop_back();
  if (body.size() > kMaxBody) body.resize(kMaxBody);
  ConvertBody(body, table);
  // Has to be taken before AppendBody, which moves bodyEnd_ past this body.
  header.BodyPos = static_cast<std::uint32_t>(bodyEnd_);
  body.push_back('\0');
  AppendBody(body);
  // The closing NUL is in the file but not in the length: a body of 3 characters takes 4 bytes and
  // gets BodyLength 3.
  header.BodyLength = static_cast<std::uint16_t>(body.size() - 1);
  if (header.Parent != common::kNoParent) {
    // A parent must have a lower index than its reply; a link to the text itself or to a later one
    // is cut, and the text is stored without a parent.
    if (header.Parent >= index) {
      TossPrint("\nCan't link to msg %hd\r\n", static_cast<short>(header.Parent));
      header.Parent = common::kNoParent;
    } else {
      const common::TextHeader parent = ReadHeader(header.Parent);
      if (common::IsDeleted(parent)) {
        header.Parent = common::kNoParent;
      } else {
        header.ParentAuthor = parent.Author;
        AddComment(header.Parent, index);
      }
    }
  }
  header.Gn = system.NextText;
  // Comes after the parent is settled, because the header is encoded here and later changes to it
  // wouldn't be stored.
  AppendHeader(index, header);
  Spool(conference, index);
  system.TextCount = static_cast<std::uint16_t>(index + 1);
  system.NextText += 1;
  textsStored = true;
  return SaveResult::kStored;
}

common::ConferenceRecord Store::ReadConference(std::uint16_t number) {
  // Opened on first use and then kept open; after LinkPass has closed it, the next call opens it
  // again.
  if (!confHead_) confHead_ = common::Fopen(kConfHeadFile, "r+b");
  common::ConferenceBytes raw{};
  common::fGet(*confHead_, raw, number);
  return common::DecodeConference(raw);
}

void Store::WriteConference(std::uint16_t number, const common::ConferenceRecord& record) {
  if (!confHead_) confHead_ = common::Fopen(kConfHeadFile, "r+b");
  common::fPut(*confHead_, common::EncodeConference(record), number);
}

std::vector<std::uint16_t> Store::ReadTextList(const common::ConferenceRecord& record) {
  if (!confMsg_) confMsg_ = common::Fopen(kConfMsgFile, "r+b");
  std::vector<std::byte> block(static_cast<std::size_t>(record.ConfTexts) * 2);
  common::Fseek(*confMsg_, record.TextListPos, SeekOrigin::kStart);
  const std::size_t got = confMsg_->Read(block);
  // A file that ends early gives a shorter list, and an odd last byte is left out: 7 bytes read
  // give 3 entries.
  return common::DecodeTextList(std::span(block).first(got - got % 2), got / 2);
}

void Store::LinkPass() {
  // The linker opens the conference files itself.
  for (auto* f : {&confHead_, &confMsg_}) {
    if (!f->has_value()) continue;
    common::Fclose(std::move(**f));
    f->reset();
  }
  if (!linkSpool_ || !linkSpool_->Opened()) return;
  linkSpool_->LinkSpool(system, nextTextAtStart);
  // Dropping the finished spool makes the next Spool call start a new one.
  linkSpool_.reset();
}

}  // namespace toss
