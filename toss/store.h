// toss/store.h: the tosser's view of the data store for one run: the system
// record, the name table, the text store files and the conference files.
//
// Invariants between any two calls:
//  1. `system` is the record as read at start plus this run's changes
//     (TextCount, NextText, SysFlags); SaveSys writes it back.
//  2. Texts are appended only: a stored text gets index TextCount and global
//     number NextText, both then grow by one, and its (conference, index)
//     pair goes to the link spool, which the link pass turns into list
//     entries and GIT numbers at the end of the run.
//  3. "dirty.lck" exists from the first stored text until SaveSys finds the
//     GIT up to date again.
//  4. The run's new bodies and headers are written behind, in blocks: a body
//     reaches "dat/msgtxt.dat" before its header reaches "dat/msghdr.dat",
//     and comment lists reach "dat/spillrpl.dat" before the headers that
//     point there, so a header on disk never names bytes that are not. Reads
//     through the Store see the held-back bytes; FlushTexts and CloseTexts
//     write them all.
//     When the run has set one, the before-headers step (the tosser hands
//     its forwarded copies to the outbound packets there) runs before any
//     new header is written, so a text found on disk after a kill has had
//     its copies sent on, and a re-toss may drop it as a duplicate.
//  5. Headers changed by HoldHeader (the scan's exported marks) stay in
//     memory until WriteHeldHeaders, which the caller runs only once the
//     packets holding those texts are written; CloseTexts drops what is
//     still held, so a run ended early sends such a text again rather than
//     marking a text it never sent.
//  6. Headers and bodies of texts already on file are read through windows
//     of 64 KiB, kept equal to the file plus the held changes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/conference_record.h"
#include "common/file_access.h"
#include "common/link_spool.h"
#include "common/system_record.h"
#include "common/text_header.h"
#include "toss/conversion.h"

namespace toss {

inline constexpr char kSystemFile[] = "dat/system.dat";
inline constexpr char kHeaderFile[] = "dat/msghdr.dat";
inline constexpr char kBodyFile[] = "dat/msgtxt.dat";
inline constexpr char kReplySpillFile[] = "dat/spillrpl.dat";
inline constexpr char kConfHeadFile[] = "dat/confhead.dat";
inline constexpr char kConfMsgFile[] = "dat/confmsg.dat";
inline constexpr char kDirtyLock[] = "dirty.lck";
inline constexpr std::size_t kMaxBody = 31998;  // characters a text can hold

enum class SaveResult { kStored, kRefused };

class Store {
 public:
  void ReadSystem();   // fatal when it cannot be read
  void SaveSys();
  void ReadNames(const std::array<std::uint8_t, 256>& lower);

  void OpenTexts();
  void CloseTexts();
  // Hands every text stored so far to the files, so that a run killed from
  // here on loses none of them (the repair finds them by their headers).
  // Called before a packet is deleted: then the packet is the only other copy.
  void FlushTexts();
  bool TextsOpen() const { return headers_.has_value(); }
  // See invariant 4.
  void SetBeforeHeadersWritten(std::function<void()> step) { beforeHeaders_ = std::move(step); }

  // The tosser's way of adding a text (header fields set by the caller;
  // the one receiver is Rcv[0]): capacity check, conversion, body, comment
  // link, header, spool. Sets nearlyFull once fewer than 100 slots are left.
  SaveResult SaveImported(common::TextHeader& header, std::string body, const ByteTable& table,
                          std::uint16_t conference);
  bool nearlyFull = false;
  bool textsStored = false;

  common::TextHeader ReadHeader(std::uint16_t index);
  void WriteHeader(std::uint16_t index, const common::TextHeader& header);
  // Changes the header in memory only; see invariant 5.
  void HoldHeader(std::uint16_t index, const common::TextHeader& header);
  std::size_t HeldHeaderCount() const { return heldMarks_.size(); }
  void WriteHeldHeaders();
  std::string ReadBody(const common::TextHeader& header, std::size_t offset, std::size_t max);

  common::ConferenceRecord ReadConference(std::uint16_t number);
  void WriteConference(std::uint16_t number, const common::ConferenceRecord& record);
  std::vector<std::uint16_t> ReadTextList(const common::ConferenceRecord& record);

  // Links every spooled text into its conference and gives the new texts
  // their GIT numbers. Nothing happens when no text was spooled.
  void LinkPass();

  common::SystemRecord system;
  std::uint32_t nextTextAtStart = 0;
  std::vector<std::string> names;       // as stored
  std::vector<std::string> lowerNames;  // users 0..TopUser lower-cased

 private:
  void MarkDirty();
  void AddComment(std::uint16_t parent, std::uint16_t comment);
  void Spool(std::uint16_t conference, std::uint16_t index);
  void AppendBody(std::string_view body);
  void AppendHeader(std::uint16_t index, const common::TextHeader& header);
  void FlushBodies();
  void FlushReplySpill();
  void FlushHeaders();
  const std::byte* HeaderInWindow(std::uint16_t index);
  void PatchHeaderWindow(std::uint16_t index, std::span<const std::byte> record);

  std::optional<common::Stream> headers_, bodies_, replySpill_;
  std::string heldBodies_;          // the last bytes of the body file, not yet written
  std::uint64_t bodyEnd_ = 0;       // the body file's length with heldBodies_
  std::vector<std::byte> heldHeaders_;  // headers from index heldFirst_ on, not yet written
  std::uint16_t heldFirst_ = 0;
  std::vector<std::pair<std::uint16_t, common::TextHeaderBytes>> heldMarks_;  // in call order
  std::vector<std::byte> headerWindow_;  // records from headerWindowFirst_ on, as on file
  std::uint16_t headerWindowFirst_ = 0;
  std::string bodyWindow_;  // body file bytes from bodyWindowPos_ on
  std::uint64_t bodyWindowPos_ = 0;
  bool replySpillWritten_ = false;  // written to since its last flush
  std::optional<common::TossLinkSpool> linkSpool_;
  std::optional<common::Stream> confHead_, confMsg_;
  bool dirtyMarked_ = false;
  std::function<void()> beforeHeaders_;
};

}  // namespace toss
