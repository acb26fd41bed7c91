// common/text_store.h: the texts themselves: headers, bodies, receivers and
// comments, adding a text and fetching one.
//
// Files (relative to the system directory, the current directory), open
// from OpenTextFiles to CloseTextFiles:
//   "dat/msghdr.dat"   231-byte headers, record i = text index i
//   "dat/msgtxt.dat"   bodies, each followed by one NUL ("a+b": only appended)
//   "dat/spillrcv.dat" receivers 6 and up, BlockRoom(RcvCount - 5, 5) u16 each
//   "dat/spillrpl.dat" comments 6 and up, in blocks of 5 entries
// Invariants between any two calls:
//  1. Headers 0 .. TextCount - 1 exist; GIT entry i is the `Gn` of header i,
//     with bit 31 exactly when its deleted flag is set.
//  2. A header's spilled receivers and comments lie wholly inside their
//     files; a spill block is rewritten at the end of its file, never in
//     place, when the list outgrows the room it was written with.
//  3. Comment lists hold at most 50 entries, in the order the comments were
//     added; a `Parent` is kNoParent or the index of an older text.
//  4. "dirty.lck" exists before the first byte of a new text is written, so
//     an interrupted save is always repaired at the next start.
//  5. A missing, short or unwritable file ends the program with the store's
//     fatal report; nothing here returns half a header or half a list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/conference_store.h"
#include "common/file_access.h"
#include "common/git.h"
#include "common/name_table.h"
#include "common/store_session.h"
#include "common/system_record.h"
#include "common/text_header.h"

namespace common {

inline constexpr char kMsgHdrFile[] = "dat/msghdr.dat";
inline constexpr char kMsgTxtFile[] = "dat/msgtxt.dat";
inline constexpr char kSpillRcvFile[] = "dat/spillrcv.dat";
inline constexpr char kSpillRplFile[] = "dat/spillrpl.dat";
inline constexpr char kNetmailQueueFile[] = "dat/netmail.dat";

// The empty text files of a fresh store ("dat" must exist); replaces them.
void CreateTextFiles();

// Parts of mGetHeader, combined with |.
inline constexpr unsigned kTextReceivers = 1;
inline constexpr unsigned kTextComments = 2;
inline constexpr unsigned kTextHeader = 4;

inline constexpr std::size_t kMaxBodyLength = 0xFFFF;  // `BodyLength` is 16 bits
inline constexpr std::size_t kBodyPiece = 4095;        // ReadBody hands on at most this

// Where a body writer puts a new text's body: at the end of "dat/msgtxt.dat".
class BodyAppender {
 public:
  // Appends the bytes; refuses (writes nothing, returns false) what would
  // make the body longer than kMaxBodyLength.
  bool Append(std::span<const std::byte> bytes);
  bool Append(std::string_view text);
  std::size_t Written() const { return written_; }

 private:
  friend class TextStore;
  explicit BodyAppender(Stream& stream) : stream_(stream) {}
  Stream& stream_;
  std::size_t written_ = 0;
};

// Writes the body through the appender; false after a failure it has
// reported itself, which abandons the save.
using BodyWriter = std::function<bool(BodyAppender&)>;

// Receives the body piece by piece.
using BodySink = std::function<void(std::span<const std::byte>)>;

class TextStore {
 public:
  // `git` is null in the tosser, which keeps no GIT in memory. All
  // references must outlive the store; the files are not opened yet.
  TextStore(SystemRecord& system, Git* git, const NameTable& names, ConferenceStore& confs,
            StoreSession* session = nullptr);
  TextStore(const TextStore&) = delete;
  TextStore& operator=(const TextStore&) = delete;

  void SetSession(StoreSession* session) { session_ = session; }
  void SetClock(std::function<std::uint32_t()> now) { now_ = std::move(now); }

  // The four files, open for the whole run; closed and opened again at every
  // logoff so that everything reaches the disk.
  void OpenTextFiles();
  void CloseTextFiles();
  bool IsOpen() const { return files_.has_value(); }

  // The number users see: the GIT entry without bit 31 (the header's `Gn`
  // where there is no GIT in memory).
  std::uint32_t l2Global(std::uint16_t index);

  // Fetches text `index` (0 <= index < TextCount, not deleted; otherwise
  // reported as "Invalid message number" and false). With kTextHeader the
  // header is copied out; without it `header` must already hold the text's
  // header. kTextReceivers / kTextComments fill the lists.
  bool mGetHeader(std::uint16_t index, TextHeader& header, unsigned parts,
                  std::vector<std::uint16_t>* receivers = nullptr,
                  std::vector<std::uint16_t>* comments = nullptr);

  // The receiver entries. A count outside 1-25 prints "Error in message %ld,
  // wrong n.o receivers. (%hd)" and becomes 0 in `header`.
  std::vector<std::uint16_t> ReadReceivers(TextHeader& header);
  // The comment entries; a count above 50 is read as 50.
  std::vector<std::uint16_t> ReadComments(const TextHeader& header);

  // Hands the body to `sink` in pieces of at most 4095 bytes. `BodyPos`
  // FFFFFFFFh prints "%%% Invalid message offset" and reads nothing.
  void ReadBody(const TextHeader& header, const BodySink& sink);

  // May user `user` (of level `level`) read the text: its author (above
  // level 1), or anyone with read rights in one of its receivers.
  bool MayRead(std::uint16_t user, std::uint8_t level, const TextHeader& header,
               std::span<const std::uint16_t> receivers);

  // The board's save of a new text (1-25 receivers; `header` prepared by the
  // composer with `Author`, `Parent`, names, subject, flags). Returns the
  // global number, or 0 when the body writer failed or the store is full
  // (then no header, list or counter changed).
  std::uint32_t AddText(TextHeader& header, std::span<const std::uint16_t> receivers,
                        const BodyWriter& writeBody);

  // The tosser's save of an imported text: capacity check, body (through the
  // 256-byte `conversion` table, if given, except after ^A up to the line's
  // end) before the comment link, then the header; TextCount and NextText
  // grow. The caller spools (index, conference) for linking. nullopt: the
  // store is full.
  std::optional<std::uint16_t> AddImportedText(TextHeader& header, std::string_view body,
                                               std::span<const std::uint8_t> conversion = {});

  // Writes header `index` and forgets cached copies of it.
  void PutHeader(std::uint16_t index, const TextHeader& header);

  // Replaces the receivers of text `index` (whose stored header is `header`,
  // with the old count) by `receivers` (1-25) and writes the header. The
  // receivers of a deleted text are not rewritten.
  void WriteReceivers(std::uint16_t index, TextHeader& header,
                      std::span<const std::uint16_t> receivers);

 private:
  struct Files {
    File head, rcvSpill, rplSpill;
    Stream text;
  };
  struct CachedHeader {
    std::uint16_t index;
    TextHeader header;
    std::optional<std::vector<std::uint16_t>> receivers;
  };

  Files& Use();
  TextHeader GetHeaderRecord(std::uint16_t index);
  bool IsDeletedText(std::uint16_t index, const TextHeader& header) const;
  std::uint32_t BodyEnd();
  void WriteNewReceivers(TextHeader& header, std::span<const std::uint16_t> receivers);
  void LinkComment(std::uint16_t index, std::uint16_t parentIndex, TextHeader& parent);
  std::vector<std::uint16_t> ReadSpill(File& file, std::uint32_t position, std::size_t count);
  void CommitAfterSave();
  void AppendToNetmailQueue(std::uint16_t index);
  void LinkIntoConferences(std::uint16_t index, std::span<const std::uint16_t> receivers);
  void Print(std::string_view text);
  std::uint32_t Now() const;

  SystemRecord& system_;
  Git* git_;
  const NameTable& names_;
  ConferenceStore& confs_;
  StoreSession* session_;
  std::function<std::uint32_t()> now_;
  std::optional<Files> files_;
  std::optional<CachedHeader> cache_;
};

// The author name stored for a board user: the name up to the first "/" or
// "(", without trailing blanks.
std::string StoredAuthorName(std::string_view name);

}  // namespace common
