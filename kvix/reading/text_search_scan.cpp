// kvix/reading/text_search_scan.cpp: the streaming pass of the text search.
#include "kvix/reading/text_search_scan.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/file_access.h"
#include "common/rights_list.h"
#include "common/text_header.h"
#include "common/text_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/parser/word_match.h"
#include "kvix/text/folded_search.h"
#include "kvix/text/text_case.h"
#include "platform/file/mapped_file.h"

namespace kvix::reading {
namespace {

constexpr std::size_t kHeadersPerWindow = 1024;
constexpr std::size_t kBodyWindow = 8 << 20;  // far above the largest searched body
constexpr std::uint32_t kSecondsPerDay = 86400;

// Records of "dat/msghdr.dat", read a window at a time.
class HeaderWindow {
 public:
  HeaderWindow() : file_(common::Open(common::kMsgHdrFile, common::OpenMode::kReadOnly)) {}
  ~HeaderWindow() { common::Close(std::move(file_)); }
  HeaderWindow(const HeaderWindow&) = delete;
  HeaderWindow& operator=(const HeaderWindow&) = delete;

  std::span<const std::byte, common::kTextHeaderSize> Record(std::uint16_t index, std::uint16_t textCount) {
    if (index < first_ || index >= first_ + count_) Load(index, textCount);
    return std::span<const std::byte, common::kTextHeaderSize>(
        bytes_.data() + (index - first_) * common::kTextHeaderSize, common::kTextHeaderSize);
  }

 private:
  void Load(std::uint16_t index, std::uint16_t textCount) {
    const std::size_t count = std::min<std::size_t>(kHeadersPerWindow, textCount - index);
    bytes_.assign(count * common::kTextHeaderSize, std::byte{0});
    common::Lseek(file_, static_cast<std::int64_t>(index) * common::kTextHeaderSize, common::SeekOrigin::kStart);
    const std::size_t got = common::Read(file_, bytes_);
    // A short file is the store's damage; the missing records read as zeros
    // (deleted-free, empty bodies), which the search passes over.
    (void)got;
    first_ = index;
    count_ = count;
  }

  common::File file_;
  std::vector<std::byte> bytes_;
  std::size_t first_ = 0;
  std::size_t count_ = 0;
};

// Bytes of "dat/msgtxt.dat" through a window that moves forward, as bodies
// lie in index order. The window is mapped where the system can, so the
// bytes are looked at where they lie; otherwise it is read into a buffer.
class BodyWindow {
 public:
  BodyWindow() = default;
  ~BodyWindow() {
    if (file_) common::Close(std::move(*file_));
  }
  BodyWindow(const BodyWindow&) = delete;
  BodyWindow& operator=(const BodyWindow&) = delete;

  // Shorter than asked at the file's end.
  std::string_view Bytes(std::uint32_t position, std::size_t length) {
    if (position < start_ || position + length > start_ + view_.size()) Load(position, length);
    const std::size_t offset = position - start_;
    if (offset >= view_.size()) return {};
    return view_.substr(offset, std::min(length, view_.size() - offset));
  }

 private:
  void Load(std::uint32_t position, std::size_t length) {
    const std::size_t size = std::max(kBodyWindow, length);
    start_ = position;
    if (!file_) {
      map_ = platform::MappedFile::Open(common::kMsgTxtFile, position, size);
      if (map_) {
        view_ = {reinterpret_cast<const char*>(map_->Bytes().data()), map_->Bytes().size()};
        return;
      }
      file_.emplace(common::Open(common::kMsgTxtFile, common::OpenMode::kReadOnly));
    }
    bytes_.resize(size);
    common::Lseek(*file_, position, common::SeekOrigin::kStart);
    bytes_.resize(common::Read(*file_, std::as_writable_bytes(std::span(bytes_.data(), bytes_.size()))));
    view_ = bytes_;
  }

  std::optional<platform::MappedFile> map_;
  std::optional<common::File> file_;  // once a mapping failed
  std::string bytes_;
  std::string_view view_;
  std::uint64_t start_ = 0;
};

// The user's read right per receiver, asked once per pass: rights do not
// change while the search runs.
class ReadRights {
 public:
  bool MayRead(const common::TextHeader& h, std::span<const std::uint16_t> receivers) {
    const board::CurrentUserState& me = board::CurrentUser();
    if (h.Author == me.number && me.user.record.Level > 1) return true;
    for (std::uint16_t entry : receivers) {
      const std::uint16_t n = common::ReceiverNumber(entry);
      if (n >= known_.size()) continue;
      if (known_[n] == 0) {
        const std::uint8_t r = board::BoardConferences().GetRights(me.number, me.user.record.Level, n, false);
        known_[n] = (r & common::kRightRead) ? 1 : 2;
      }
      if (known_[n] == 1) return true;
    }
    return false;
  }

 private:
  std::array<std::uint8_t, 769> known_{};  // 0 unknown, 1 may read, 2 may not
};

struct TimeLimit {
  std::uint32_t from = 0;
  std::uint32_t before = 0xFFFFFFFF;  // the midnight after the last day
};

std::optional<TimeLimit> LimitOf(const SearchCriteria& c) {
  if (!c.from || !c.to) return std::nullopt;
  TimeLimit limit;
  limit.from = StartOfDay(*c.from).value_or(0);
  // The whole of the last day counts: its end is the next midnight.
  limit.before = StartOfDay(*c.to).value_or(0xFFFFFFFF - kSecondsPerDay) + kSecondsPerDay;
  return limit;
}

bool AuthorMatches(const common::TextHeader& h, std::string_view pattern) {
  if (h.Author == 0) return parser::StrMatch(h.AuthorName, pattern);
  return parser::StrMatch(board::Board().names.Name(h.Author), pattern);
}

bool SubjectMatches(const common::TextHeader& h, std::string_view pattern) {
  std::string subject = h.Subject;
  text::LowerString(subject, subject.size());
  std::string lowered(pattern);
  text::LowerString(lowered, lowered.size());
  return subject.find(lowered) != std::string::npos;
}

}  // namespace

SearchTotals ScanTexts(const SearchCriteria& criteria, const SearchCallbacks& callbacks) {
  board::BoardData& b = board::Board();
  const std::uint16_t textCount = static_cast<std::uint16_t>(b.system.record.TextCount);
  const std::optional<TimeLimit> limit = LimitOf(criteria);
  const bool needStrings = !criteria.author.empty() || !criteria.subject.empty();
  const text::FoldedSearch searcher(criteria.text);
  HeaderWindow headers;
  BodyWindow bodies;
  ReadRights rights;
  SearchTotals totals;
  common::TextHeader h;
  std::vector<std::uint16_t> receivers;
  for (std::uint16_t index = 0; index < textCount; ++index) {
    ++totals.visited;
    if (totals.visited % kProgressEvery == 0 && callbacks.progress && !callbacks.progress(totals)) break;
    if (b.system.git.GitNumber(index).deleted) continue;
    const auto record = headers.Record(index, textCount);
    common::DecodeTextHeaderFields(record, h);
    if (common::IsDeleted(h)) continue;
    totals.bodyBytes += h.BodyLength;
    if (limit && (h.Written < limit->from || h.Written >= limit->before)) continue;
    if (h.BodyLength == 0 || h.BodyLength > kMaxSearchedBody || h.BodyPos == common::kInvalidBodyPos) continue;
    if (h.RcvCount <= common::kHeaderReceivers) receivers.assign(h.Rcv.begin(), h.Rcv.begin() + h.RcvCount);
    else receivers = board::BoardTexts().ReadReceivers(h);
    if (!rights.MayRead(h, receivers)) continue;
    if (needStrings) {
      common::DecodeTextHeaderStrings(record, h);
      if (!criteria.author.empty() && !AuthorMatches(h, criteria.author)) continue;
      if (!criteria.subject.empty() && !SubjectMatches(h, criteria.subject)) continue;
    }
    if (!searcher.FoundIn(bodies.Bytes(h.BodyPos, h.BodyLength))) continue;
    ++totals.hits;
    if (callbacks.hit && !callbacks.hit(index)) break;
  }
  return totals;
}

}  // namespace kvix::reading
