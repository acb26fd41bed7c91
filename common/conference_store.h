// common/conference_store.h: loading and saving conferences with their text
// and rights lists, adding and removing texts, changing rights.
//
// Files (relative to the system directory, the current directory):
//   "dat/confhead.dat"  records of 235 bytes, record c for number c (0-768)
//   "dat/confmsg.dat"   text lists, BlockRoom(ConfTexts, 16) u16 slots each
//   "dat/confrght.dat"  rights lists, BlockRoom(RightsCount, 8) 3-byte entries
// Invariants between any two calls:
//  1. Every list lies wholly inside its file at its position field and holds
//     at least its count; a list that would outgrow the room it was written
//     with is written at the end of its file instead (the old place is left).
//     A text list that reaches 16, 32, ... entries has outgrown its room.
//  2. The cache (common/conference_cache.h) equals the files.
//  3. A missing, short or unwritable file ends the program with the store's
//     fatal report (common/file_access.h); no half-loaded record is returned.
//  4. Outside batch mode every operation opens and closes the files it needs;
//     between OpenConfFiles and CloseConfFiles all three stay open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "common/conference_cache.h"
#include "common/conference_record.h"
#include "common/file_access.h"
#include "common/name_table.h"
#include "common/store_session.h"

namespace common {

class ConfFileSet;

inline constexpr char kConfHeadFile[] = "dat/confhead.dat";
inline constexpr char kConfMsgFile[] = "dat/confmsg.dat";
inline constexpr char kConfRightsFile[] = "dat/confrght.dat";

// Parts for LoadConf, combined with |.
inline constexpr unsigned kConfRecord = 0;      // the record alone
inline constexpr unsigned kConfTextList = 1;
inline constexpr unsigned kConfRightsList = 2;
inline constexpr unsigned kConfKeep = 4;        // keep record and lists in the cache

// Rights of a conference's creator, whatever its rights list says.
inline constexpr std::uint8_t kCreatorRights = 31;
// What an operator (level 9-10) gets under the administrative check.
inline constexpr std::uint8_t kOperatorRights = 15;

// The conference files of a fresh store in the current (system) directory,
// whose "dat" directory exists: 769 erased records, each with its own empty
// text list block and rights list block, so that no two conferences ever
// share a list's room. Existing files are replaced.
void CreateConferenceFiles();

class ConferenceStore {
 public:
  // `names` is the program's name table; `session` may be null (no session:
  // the tosser, the setup program). Both must outlive the store.
  explicit ConferenceStore(const NameTable& names, StoreSession* session = nullptr);
  ConferenceStore(const ConferenceStore&) = delete;
  ConferenceStore& operator=(const ConferenceStore&) = delete;

  void SetSession(StoreSession* session) { session_ = session; }
  // How a text index becomes the number users see in messages (the GIT).
  void SetGlobalNumbers(std::function<std::uint32_t(std::uint16_t)> globalOf) {
    globalOf_ = std::move(globalOf);
  }
  // The clock for `LastText`; unsigned seconds since 1970.
  void SetClock(std::function<std::uint32_t()> now) { now_ = std::move(now); }

  // 0, or -1 for a number outside 0-768. The record comes from the current
  // conference, the cache or the file; in-memory fields are cleared, then
  // the parts asked for are loaded.
  [[nodiscard]] int LoadConf(int number, ConferenceRecord& record, unsigned parts);

  // Numbers outside 1-768: nothing. With `ConfDirty` set, writes the changed
  // lists (at the end of their files when they must move) and the record;
  // a changed list that is not loaded is reported and skipped. Refreshes the
  // cache. With `release` the lists are dropped afterwards.
  void ucSaveConf(int number, ConferenceRecord& record, bool release);

  // Gives `user` the `rights` in the loaded rights list (see ChangeRights).
  void ucChangeRights(std::uint16_t user, std::uint8_t rights, ConferenceRecord& record);

  // The rights of `user` (of user level `level`) in `conference`. With
  // `administrative`, operators get kOperatorRights and the session cache
  // is bypassed. A conference whose name starts with "(" gives 0.
  std::uint8_t GetRights(std::uint16_t user, std::uint8_t level, std::uint16_t conference,
                         bool administrative);

  // Adds text `index` to the conference's list, keeping it ascending.
  void mAddMsg(std::uint16_t index, std::uint16_t conference);
  // Removes text `index` from the conference's list.
  void mSubMsg(std::uint16_t index, std::uint16_t conference);

  // Batch mode: the three files stay open until CloseConfFiles.
  void OpenConfFiles();
  void CloseConfFiles();
  bool InBatchMode() const { return batch_.has_value(); }

  void InitConfCache();
  // At each session's start; the session's reading queues go too.
  void ResetConfCache();

 private:
  friend class ConfFileSet;
  struct BatchFiles {
    File head, msg, rights;
  };
  // Lists come from `texts` / `rights` when the source had them, else from the files.
  void ReadLists(ConfFileSet& files, ConferenceRecord& record, unsigned parts,
                 std::optional<std::vector<std::uint16_t>> texts,
                 std::optional<std::vector<RightsEntry>> rights);
  void WriteTextList(File& file, ConferenceRecord& record);
  void WriteRightsList(File& file, ConferenceRecord& record);
  void Print(std::string_view text);
  std::uint32_t Now() const;

  const NameTable& names_;
  StoreSession* session_;
  std::function<std::uint32_t(std::uint16_t)> globalOf_;
  std::function<std::uint32_t()> now_;
  ConferenceCache cache_;
  std::optional<BatchFiles> batch_;
  int batchDepth_ = 0;  // nested OpenConfFiles keep the files open until the outermost close
};

}  // namespace common
