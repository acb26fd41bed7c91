// common/link_spool.h: "spool/msglink.dat", the batch path from stored texts
// to conference text lists.
//
// Texts are stored first (common/text_store.h) and one 4-byte record per
// (text, conference) pair is written to the spool; a linking step then reads
// the spool and writes every named conference's list once. The two programs
// write different record layouts and each reads only its own:
//
//   writer   bytes 0-1            bytes 2-3
//   toss     u16 conference       u16 text index
//   kvix     u16 text index       u16 conference number   (the repair)
//
// Records are written in the order the texts were stored, so within one
// conference the indices rise; linking appends them in record order.
// Invariants:
//  1. A spool is opened at most once per run ("w+b": created or emptied) and
//     deleted by the run once it has been linked.
//  2. Every record is linked exactly once, whichever block it is read in.
//  3. An erased conference named in the spool is reported and left alone.
//  4. A list is written with BlockRoom(ConfTexts, 16) slots; the toss linker
//     writes it in place while the room did not change, else at the end of
//     "dat/confmsg.dat". The repair's linker writes every list anew from 0.
//  5. There is no cap on the number of records: every receiver of a legal
//     store (65535 texts of 25 receivers) fits in the repair's spool.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/file_access.h"
#include "common/name_table.h"
#include "common/system_record.h"

namespace common {

inline constexpr char kSpoolDir[] = "spool";
inline constexpr char kLinkSpoolFile[] = "spool/msglink.dat";
inline constexpr std::size_t kSpoolRecordSize = 4;
inline constexpr std::size_t kTossSpoolBlock = 2000;  // records toss links at a time

// Receives the linkers' console lines (CP437, line ends as given).
using SpoolPrinter = std::function<void(std::string_view)>;

// One record of toss's spool.
struct TossSpoolRecord {
  std::uint16_t conference = 0;
  std::uint16_t index = 0;
  friend bool operator==(const TossSpoolRecord&, const TossSpoolRecord&) = default;
};

std::array<std::byte, kSpoolRecordSize> EncodeTossRecord(const TossSpoolRecord& record);
TossSpoolRecord DecodeTossRecord(std::span<const std::byte, kSpoolRecordSize> bytes);

// "dat/confhead.dat" and "dat/confmsg.dat", open for reading and writing
// while toss links, with the work buffer for one list.
struct LinkFiles {
  File confHead;
  File confMsg;
  std::vector<std::uint16_t> work;
};

// Links the conference of records[0] from the records: appends, in record
// order, the index of every record for that conference to its list. An
// erased conference prints "\r\nError in mLink(), conf %hd is erased\r\n".
// LastText and ExportMark stay as they are: the export scan finds new texts.
void mLink(LinkFiles& files, std::span<const TossSpoolRecord> records, const SpoolPrinter& print);

// toss's spool for one run.
class TossLinkSpool {
 public:
  explicit TossLinkSpool(SpoolPrinter print);
  TossLinkSpool(const TossLinkSpool&) = delete;
  TossLinkSpool& operator=(const TossLinkSpool&) = delete;

  // Opens the spool on first use in the run and writes one record.
  void SpoolLink(std::uint16_t index, std::uint16_t conference);
  bool Opened() const { return spool_.has_value(); }

  // The link step at the end of a run, before SaveSys. Nothing when no text
  // was spooled. Otherwise gives the run's texts (the last NextText -
  // nextTextOfGit of TextCount) their numbers in the GIT of "dat/system.dat",
  // makes nextTextOfGit equal NextText (so SaveSys removes "dirty.lck"),
  // links the spool into the conferences and deletes it. A GIT shorter than
  // GitCapacity prints "\r\n%%% Unable to read GIT.\r\n" and ends the run
  // with exit code 1.
  void LinkSpool(const SystemRecord& system, std::uint32_t& nextTextOfGit);

 private:
  SpoolPrinter print_;
  std::optional<Stream> spool_;
};

// The repair's spool: every receiver of every live text, then every list
// rebuilt from it.
class ReceiverSpool {
 public:
  // Opens the spool "w+b" (making the "spool" directory when it is missing)
  // with all expected counts 0. `system` gives TopUser and TopConf and must
  // outlive the spool.
  ReceiverSpool(const SystemRecord& system, SpoolPrinter print);
  ReceiverSpool(const ReceiverSpool&) = delete;
  ReceiverSpool& operator=(const ReceiverSpool&) = delete;

  // A number outside 1..TopUser and 513..TopConf prints
  // "Invalid receiver #%hd in local msg %hd.\n" and is skipped; otherwise
  // the record (index, receiver) is written and counted.
  void SpoolReceiver(std::uint16_t index, std::uint16_t receiver);
  // SpoolReceiver for the number (bits 0-13) of each receiver entry of a text.
  void SpoolReceivers(std::uint16_t index, std::span<const std::uint16_t> entries);
  std::size_t Records() const { return records_; }
  std::uint32_t Expected(std::uint16_t conference) const;
  // Writes what is buffered, so the file holds every record.
  void Flush();

  // Empties "dat/confmsg.dat" and writes the list of every user 1..TopUser
  // and conference 513..TopConf whose name is in use, from the spool, with
  // `ExportMark` -1 for local and anonymous conferences and the last
  // position otherwise (every text counts as exported).
  void LinkAll(const NameTable& names, std::uint16_t textCount);

  // Closes and deletes the spool.
  void Remove();

 private:
  const SystemRecord& system_;
  SpoolPrinter print_;
  std::optional<Stream> spool_;
  std::vector<std::byte> pending_;  // room for records not yet handed to the stream
  std::size_t pendingBytes_ = 0;    // of which in use
  std::array<std::uint32_t, kNameCount> expected_{};
  std::size_t records_ = 0;
};

}  // namespace common
