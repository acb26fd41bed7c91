// toss/area_list.cpp: building "dat/arealist.dat" from the conferences and
// "dat/passthru.dat", reading it, and finding an area by its tag.
#include "toss/area_list.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/file/byte_order.h"
#include "common/conference_record.h"
#include "common/fatal_report.h"
#include "common/file_access.h"
#include "common/system_record.h"
#include "toss/store.h"
#include "toss/toss_log.h"

namespace toss {
namespace {

using platform::GetU16;
using platform::GetU8;
using common::SeekOrigin;

// Builds the list of echo areas on disk, reads it into memory and looks areas up by tag.
// LoadAreaList runs BuildAreaList first when the file is missing or the rebuild flag is set, then
// reads the file back, so a fresh list and an old one both reach areas_ through DecodeArea. The
// build takes conferences first and pass-through records after them, and CleanDistribution
// corrects both sources on the way. current_ is an index into areas_, so it is reset before the
// areas are replaced. A stored link count above 32 is read as an empty list.
std::vector<std::uint8_t> ReadList(std::span<const std::byte> b, std::size_t at, std::size_t n) {
  if (n > kMaxDistribution) n = 0;
  std::vector<std::uint8_t> list;
  for (std::size_t i = 0; i < n; ++i) list.push_back(platform::GetU8(b, at + i));
  return list;
}

void BuildAreaList(Store& store, const std::vector<common::FidoLink>& links) {
  TossLog("%sBuilding AREALIST.DAT", kPhaseMark);
  std::vector<Area> areas;
  const std::uint16_t topConf = store.system.TopConf;
  // A 16-bit counter would wrap from 65535 to 0 and never end the loop if TopConf were 65535,
  // hence the wider one.
  for (std::uint32_t number = common::kFirstConference; number <= topConf; ++number) {
    const auto n = static_cast<std::uint16_t>(number);
    common::ConferenceRecord c = store.ReadConference(n);
    if (c.ConfFlags & common::kConfErased) continue;
    const std::string& name = n < store.names.size() ? store.names[n] : std::string();
    if (name.empty() || name[0] == '(') continue;
    if (c.ConfType < common::kConfEcho) continue;
    std::size_t length = c.ExportCount <= kMaxDistribution ? c.ExportCount : 0;
    std::vector<std::uint8_t> list(c.ExportList.begin(), c.ExportList.begin() + length);
    if (c.EchoTag.empty()) TossLog("%%%%%% Conf #%d Echoname[0] == NUL\r\n", number);
    if (list.empty()) TossLog("Warning: Conf #%d no systems in DistrList\r\n", number);
    if (CleanDistribution(list, links)) {
      // Zeroed first so that slots freed by the removal hold no old links: 3 7 9 without 7 is
      // stored as 3 9 0.
      c.ExportList.fill(0);
      std::copy(list.begin(), list.end(), c.ExportList.begin());
      c.ExportCount = static_cast<std::uint16_t>(list.size());
      store.WriteConference(n, c);
    }
    Area a;
    a.conference = n;
    a.distribution = std::move(list);
    a.originIndex = c.OriginIndex;
    a.charset = c.ConfCharset;
    a.akaIndex = c.AkaIndex;
    // The first conference flag is the reverse of its area flag: no conference flags at all give
    // 01h, and kConfStripTearLines alone gives 03h.
    a.flags = static_cast<std::uint8_t>(
        ((c.ConfFlags & common::kConfNo7BitConversion) ? 0 : kAreaConvertSevenBit) |
        ((c.ConfFlags & common::kConfStripTearLines) ? kAreaStripTear : 0) |
        ((c.ConfFlags & common::kConfSotEotLines) ? kAreaSotEot : 0));
    a.tag = c.EchoTag;
    areas.push_back(std::move(a));
  }
  if (std::filesystem::exists(kPassThruFile)) {
    common::Stream pt = common::Fopen(kPassThruFile, "r+b");
    std::array<std::byte, kPassThruRecordSize> rec{};
    // Pass-through areas are numbered on from TopConf by their place in the file: with TopConf
    // 520, record 0 is area 521 and record 2 is 523. A new TopConf therefore renumbers them at the
    // next build.
    std::uint32_t number = topConf + 1u;
    for (std::uint32_t i = 0; number < common::kLastConference; ++i, ++number) {
      const std::int64_t at = 2 + static_cast<std::int64_t>(i) * kPassThruRecordSize;
      common::Fseek(pt, at, SeekOrigin::kStart);
      if (pt.Read(rec) != rec.size()) break;
      std::vector<std::uint8_t> list = ReadList(rec, 2, platform::GetU16(rec, 0));
      if (CleanDistribution(list, links)) {
        platform::PutU16(rec, 0, static_cast<std::uint16_t>(list.size()));
        for (std::size_t k = 0; k < kMaxDistribution; ++k)
          platform::PutU8(rec, 2 + k, k < list.size() ? list[k] : 0);
        // The read moved the position past this record, so without the seek the write would not
        // land on the record it came from.
        common::Fseek(pt, at, SeekOrigin::kStart);
        common::Fwrite(pt, rec);
      }
      // The pass-through record holds no origin line, character set or flags, so those stay at the
      // 0 of a new Area.
      Area a;
      a.conference = static_cast<std::uint16_t>(number);
      a.distribution = std::move(list);
      a.akaIndex = platform::GetU8(rec, 34);
      a.tag = platform::GetString(rec, 35, 65);
      areas.push_back(std::move(a));
    }
    common::Fclose(std::move(pt));
  }
  std::vector<std::byte> file(2 + areas.size() * kAreaRecordSize);
  platform::PutU16(file, 0, static_cast<std::uint16_t>(areas.size()));
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const auto rec = EncodeArea(areas[i]);
    std::copy(rec.begin(), rec.end(), file.begin() + 2 + static_cast<std::ptrdiff_t>(i * kAreaRecordSize));
  }
  // Written beside the list and renamed over it: a run killed while writing
  // must not leave an empty list, which the next run would trust (the rebuild
  // flag is cleared or absent) and so park every message as of a bad area.
  const std::string fresh = std::string(kAreaListFile) + ".new";
  common::Stream out = common::Fopen(fresh, "wb");
  common::Fwrite(out, file);
  common::Fclose(std::move(out));
  std::error_code ec;
  std::filesystem::rename(fresh, kAreaListFile, ec);
  if (ec) {
    // This rename overload gives its failure in ec, so the code is put in errno before the report.
    errno = ec.value();
    common::ReportError("BuildAreaList", "rename", 1, "areas", __LINE__);
  }
  store.system.SysFlags = static_cast<std::uint16_t>(store.system.SysFlags & ~common::kSysRebuildAreas);
  if (areas.empty())
    TossLog("\r\n  No echo conference(s) in system.\r\n");
  else
    TossLog("\r\n  %hd echo conference(s) in system.\r\n", static_cast<short>(areas.size()));
}

}  // namespace

// The record starts zeroed, so unused link slots are 0. Keep the distribution at 32 links or
// fewer: the whole size goes into the count at offset 2, and DecodeArea reads a larger count as no
// links at all.
std::array<std::byte, kAreaRecordSize> EncodeArea(const Area& a) {
  std::array<std::byte, kAreaRecordSize> r{};
  platform::PutU16(r, 0, a.conference);
  platform::PutU16(r, 2, static_cast<std::uint16_t>(a.distribution.size()));
  platform::PutU8(r, 4, a.originIndex);
  platform::PutU8(r, 5, a.charset);
  platform::PutU8(r, 6, a.akaIndex);
  platform::PutU8(r, 7, a.flags);
  for (std::size_t i = 0; i < a.distribution.size() && i < kMaxDistribution; ++i)
    platform::PutU8(r, 8 + i, a.distribution[i]);
  platform::PutString(r, 40, 65, a.tag);
  return r;
}

Area DecodeArea(std::span<const std::byte, kAreaRecordSize> r) {
  Area a;
  a.conference = platform::GetU16(r, 0);
  a.distribution = ReadList(r, 8, platform::GetU16(r, 2));
  a.originIndex = platform::GetU8(r, 4);
  a.charset = platform::GetU8(r, 5);
  a.akaIndex = platform::GetU8(r, 6);
  a.flags = platform::GetU8(r, 7);
  a.tag = platform::GetString(r, 40, 65);
  return a;
}

// With three links, an index of 3 or higher is dropped, as is a link whose zone is 0. The others
// keep their order, and the result tells the caller whether its stored copy needs writing back.
bool CleanDistribution(std::vector<std::uint8_t>& list, const std::vector<common::FidoLink>& links) {
  const auto bad = [&](std::uint8_t i) { return i >= links.size() || links[i].address.zone == 0; };
  const auto end = std::remove_if(list.begin(), list.end(), bad);
  const bool removed = end != list.end();
  list.erase(end, list.end());
  return removed;
}

void AreaList::LoadAreaList(Store& store, const std::vector<common::FidoLink>& links) {
  current_ = -1;
  if (!std::filesystem::exists(kAreaListFile) || (store.system.SysFlags & common::kSysRebuildAreas))
    BuildAreaList(store, links);
  TossPrint("%sReading AREALIST.DAT\r\n", kPhaseMark);
  common::Stream in = common::Fopen(kAreaListFile, "rb");
  std::array<std::byte, 2> count{};
  areas_.clear();
  if (in.Read(count) == count.size()) {
    std::array<std::byte, kAreaRecordSize> rec{};
    // Stops at the count or at the first record that is not whole: a count of 10 over 3 whole
    // records gives 3 areas.
    for (std::size_t i = 0; i < platform::GetU16(count, 0) && in.Read(rec) == rec.size(); ++i)
      areas_.push_back(DecodeArea(rec));
  }
  common::Fclose(std::move(in));
}

// A miss leaves current_ at the earlier hit, so Current() belongs to this tag only after true is
// returned.
bool AreaList::FindArea(std::string_view tag) {
  if (const Area* a = Current(); a != nullptr && a->tag == tag) return true;
  for (std::size_t i = 0; i < areas_.size(); ++i) {
    if (areas_[i].tag != tag) continue;
    current_ = static_cast<int>(i);
    return true;
  }
  return false;
}

}  // namespace toss
