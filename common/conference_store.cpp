// common/conference_store.cpp: loading and saving conferences with their lists,
// adding and removing texts, changing rights. Every operation leaves the files,
// the cache and the session told of it in agreement before it returns; a list
// the files cannot deliver whole ends the run instead.
#include "common/conference_store.h"

#include <cassert>
#include <chrono>
#include <cstdio>
#include <string>

#include "common/fatal_report.h"
#include "common/text_list.h"
#include "platform/console/cp437_literal.h"

namespace common {

using namespace platform::cp437_literals;

namespace {

// Loads take a conference from the session's current one, then the cache, then the files, and hand
// out a copy with the lists asked for. Changes are made in memory and noted in `ConfDirty`;
// ucSaveConf turns those bits into writes, lists first and record last, and then refreshes the
// cache. Adding or removing a text works directly on the session's current conference and leaves
// its saving to others, while another conference is loaded, changed and saved in one call. File
// access goes through a small set that opens files on demand or borrows those of batch mode.
constexpr std::string_view kModule = "ucutil";

// Takes formats with exactly one long conversion; text beyond 127 characters is cut off.
std::string Format(const char* format, long value) {
  char text[128];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A list that its position and count say is there but is not: the store is
// damaged under us, and the run must not go on with half a list.
[[noreturn]] void ShortList(std::string_view routine, int line) {
  // Reporting has to come first, because the exit does not return.
  ReportInternalError(routine, "To few bytes read", kModule, line);
  ExitThroughPolicy(CurrentPolicy().get.exitCode);
}

}  // namespace

// The files one operation needs, opened on first use and closed when the
// operation ends; in batch mode the store's open files are used instead.
class ConfFileSet {
 public:
  ConfFileSet(std::optional<ConferenceStore::BatchFiles>& batch, OpenMode mode)
      : batch_(batch), mode_(mode) {}
  ConfFileSet(const ConfFileSet&) = delete;
  ConfFileSet& operator=(const ConfFileSet&) = delete;
  ~ConfFileSet() {
    // Only files this set opened itself are closed; those of batch mode never enter these members
    // and stay open.
    for (std::optional<File>* f : {&head_, &msg_, &rights_})
      if (f->has_value()) Close(std::move(**f));
  }

  File& Head() { return Pick(&ConferenceStore::BatchFiles::head, head_, kConfHeadFile); }
  File& Msg() { return Pick(&ConferenceStore::BatchFiles::msg, msg_, kConfMsgFile); }
  File& Rights() { return Pick(&ConferenceStore::BatchFiles::rights, rights_, kConfRightsFile); }

 private:
  File& Pick(File ConferenceStore::BatchFiles::*member, std::optional<File>& own,
             const char* path) {
    // Batch files take precedence and `mode_` is then ignored. They are open for reading and
    // writing, so they serve loads and saves alike.
    if (batch_) return (*batch_).*member;
    // Opening waits until a file is really asked for, so a load served wholly from memory opens
    // none.
    if (!own) own = Open(path, mode_);
    return *own;
  }

  std::optional<ConferenceStore::BatchFiles>& batch_;
  OpenMode mode_;
  std::optional<File> head_, msg_, rights_;
};

void CreateConferenceFiles() {
  Creat(kConfHeadFile);
  Creat(kConfMsgFile);
  Creat(kConfRightsFile);
  File head = Open(kConfHeadFile, OpenMode::kWriteOnly);
  File msg = Open(kConfMsgFile, OpenMode::kWriteOnly);
  File rights = Open(kConfRightsFile, OpenMode::kWriteOnly);
  const std::vector<std::byte> emptyTexts = EncodeTextList({});
  const std::vector<std::byte> emptyRights = EncodeRightsList({});
  // Number 0 gets a record as well, although it is no mailbox, because record c must lie at c *
  // 235.
  for (std::uint16_t n = 0; n <= kLastConference; ++n) {
    ConferenceRecord c;
    c.ConfFlags = kConfErased;
    // The blocks are equally long, so the position is a plain multiple. An empty text list has
    // room for 16 slots of 2 bytes, which puts conference 3 at 3 * 32 = 96.
    c.TextListPos = static_cast<std::uint32_t>(n * emptyTexts.size());
    c.RightsListPos = static_cast<std::uint32_t>(n * emptyRights.size());
    Write(head, EncodeConference(c));
    Write(msg, emptyTexts);
    Write(rights, emptyRights);
  }
  Close(std::move(head));
  Close(std::move(msg));
  Close(std::move(rights));
}

ConferenceStore::ConferenceStore(const NameTable& names, StoreSession* session)
    : names_(names), session_(session) {}

// Without a session the message goes to the output of the current policy.
void ConferenceStore::Print(std::string_view text) {
  if (session_) {
    session_->Print(text);
    return;
  }
  CurrentPolicy().output(text);
}

std::uint32_t ConferenceStore::Now() const {
  if (now_) return now_();
  using namespace std::chrono;
  // The unsigned 32-bit value goes on past 2038 and wraps in 2106.
  return static_cast<std::uint32_t>(
      duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

int ConferenceStore::LoadConf(int number, ConferenceRecord& record, unsigned parts) {
  // Returns before `record` is touched, so the caller's old contents survive a bad number.
  if (number < 0 || number > kLastConference) return -1;
  const auto n = static_cast<std::uint16_t>(number);
  // The current conference is asked before the cache, since it may hold changes that have not been
  // saved yet.
  const ConferenceRecord* source = session_ ? session_->CurrentConference(n) : nullptr;
  if (!source) source = cache_.Find(n);

  ConfFileSet files(batch_, OpenMode::kReadOnly);
  ConferenceRecord loaded;
  if (source) {
    loaded = *source;  // through a copy: `record` may be the current conference itself
  } else {
    ConferenceBytes bytes{};
    Get(files.Head(), bytes, n);
    loaded = DecodeConference(bytes);
  }
  // The source's lists are set aside and handed to ReadLists, which puts back only those asked
  // for. A caller wanting the record alone gets no lists, even when the source had them.
  auto texts = std::move(loaded.TextList);
  auto rights = std::move(loaded.RightsList);
  loaded.TextList.reset();
  loaded.RightsList.reset();
  loaded.ConfDirty = 0;
  ReadLists(files, loaded, parts, std::move(texts), std::move(rights));
  // Assigned only once the lists are complete, so the caller never sees a half-filled record.
  record = std::move(loaded);
  if (parts & kConfKeep) cache_.Keep(n, record);
  return 0;
}

void ConferenceStore::ReadLists(ConfFileSet& files, ConferenceRecord& record, unsigned parts,
                                std::optional<std::vector<std::uint16_t>> texts,
                                std::optional<std::vector<RightsEntry>> rights) {
  if (parts & kConfTextList) {
    if (texts) {
      record.TextList = std::move(texts);
    } else {
      // The whole block is asked for, but only the entries must arrive. With 20 texts the block is
      // 32 slots or 64 bytes, and 40 bytes are enough.
      std::vector<std::byte> block(TextListSlots(record.ConfTexts) * 2);
      Lseek(files.Msg(), record.TextListPos, SeekOrigin::kStart);
      // The tail after the last entry may be missing at the end of the file.
      if (Read(files.Msg(), block) < 2u * record.ConfTexts) ShortList("LoadConf", 118);
      record.TextList = DecodeTextList(block, record.ConfTexts);
    }
  }
  if (parts & kConfRightsList) {
    if (rights) {
      record.RightsList = std::move(rights);
    } else {
      std::vector<std::byte> block(RightsListBytes(record.RightsCount));
      Lseek(files.Rights(), record.RightsListPos, SeekOrigin::kStart);
      // The same rule with 3-byte entries: 9 entries need at least 27 bytes.
      if (Read(files.Rights(), block) < kRightsEntrySize * record.RightsCount)
        ShortList("LoadConf", 131);
      record.RightsList = DecodeRightsList(block, record.RightsCount);
    }
  }
}

void ConferenceStore::WriteTextList(File& file, ConferenceRecord& record) {
  // The record's count decides how many entries a later load decodes, so a mismatch would lose
  // entries or read padding as texts.
  assert(record.TextList->size() == record.ConfTexts && "text list and count disagree");
  // A moving list goes to the end of the file and its new position is stored in the record. The
  // record must therefore be written after the list, or it would still point to the old place.
  if (record.ConfDirty & kConfTextListMoves)
    record.TextListPos = static_cast<std::uint32_t>(Lseek(file, 0, SeekOrigin::kEnd));
  else
    Lseek(file, record.TextListPos, SeekOrigin::kStart);
  Write(file, EncodeTextList(*record.TextList));
}

void ConferenceStore::WriteRightsList(File& file, ConferenceRecord& record) {
  assert(record.RightsList->size() == record.RightsCount && "rights list and count disagree");
  if (record.ConfDirty & kConfRightsListMoves)
    record.RightsListPos = static_cast<std::uint32_t>(Lseek(file, 0, SeekOrigin::kEnd));
  else
    Lseek(file, record.RightsListPos, SeekOrigin::kStart);
  Write(file, EncodeRightsList(*record.RightsList));
}

void ConferenceStore::ucSaveConf(int number, ConferenceRecord& record, bool release) {
  if (number < 1 || number > kLastConference) return;
  const auto n = static_cast<std::uint16_t>(number);
  // A record without dirty bits causes no write, but it still reaches the cache refresh and the
  // release below.
  if (record.ConfDirty != 0) {
    ConfFileSet files(batch_, OpenMode::kReadWrite);
    char where[96];
    std::snprintf(where, sizeof where, "&c = %p  conf = %p\n", static_cast<void*>(&record),
                  static_cast<void*>(nullptr));
    // Tests the changed bit only; a move bit without it writes no list.
    if (record.ConfDirty & kConfTextListChanged) {
      if (record.TextList) {
        WriteTextList(files.Msg(), record);
      } else {
        ReportInternalError("ucSaveConf", "mList == NULL", kModule, 230);
        Print(where);
      }
    }
    if (record.ConfDirty & kConfRightsListChanged) {
      if (record.RightsList) {
        WriteRightsList(files.Rights(), record);
      } else {
        ReportInternalError("ucSaveConf", "rList == NULL", kModule, 261);
        Print(where);
      }
    }
    // Cleared even when a missing list was reported, so a later save does not try that list again.
    record.ConfDirty = 0;
    Put(files.Head(), EncodeConference(record), n);
  }
  cache_.Refresh(n, record);
  // The lists may go only after the refresh. Without them the cache would keep its old list
  // whenever the counts agree, as after a changed rights value that adds no entry.
  if (release) {
    record.TextList.reset();
    record.RightsList.reset();
  }
}

// Works in memory only: the rights list must be loaded beforehand, and the caller must save the
// record afterwards.
void ConferenceStore::ucChangeRights(std::uint16_t user, std::uint8_t rights,
                                     ConferenceRecord& record) {
  if (!record.RightsList) {
    ReportInternalError("ucChangeRights", "rList == NULL", kModule, 31);
    return;
  }
  const RightsChange change = ChangeRights(*record.RightsList, user, rights, record.DefaultRights);
  // Leaves `ConfDirty` as it was, so a request that changes nothing causes no write.
  if (change == RightsChange::kNone) return;
  record.RightsCount = static_cast<std::uint16_t>(record.RightsList->size());
  record.ConfDirty |= kConfRightsListChanged;
  // Added to the changed bit, not set instead of it, because ucSaveConf looks at the move bit only
  // while writing a changed list.
  if (change == RightsChange::kChangedMustMove) record.ConfDirty |= kConfRightsListMoves;
}

// The first rule that fits decides: creator, operator under the administrative check, entry in the
// rights list, then the conference's default.
std::uint8_t ConferenceStore::GetRights(std::uint16_t user, std::uint8_t level,
                                        std::uint16_t conference, bool administrative) {
  const bool current = session_ && session_->CurrentUser() == user;
  if (current && !administrative)
    if (const auto cached = session_->CachedRights(conference)) return *cached;

  ConferenceRecord c;
  if (LoadConf(conference, c, kConfRightsList | kConfKeep) != 0) return 0;
  std::uint8_t rights = 0;
  if (c.Creator == user) {
    rights = kCreatorRights;
  } else if (administrative && level >= 9 && level >= c.MinLevel) {
    // Returns at once, past the erased-name rule and the session cache. A cached 15 would
    // otherwise be handed to later ordinary checks of the same user.
    return kOperatorRights;
  } else if (const auto entry = FindRights(*c.RightsList, user)) {
    // A personal entry counts even for a user below `MinLevel`; the level matters only for the
    // default. With `MinLevel` 4, a level 3 user without an entry gets 0.
    rights = *entry;
  } else {
    rights = level < c.MinLevel ? 0 : c.DefaultRights;
  }
  // Applied before caching, so the session remembers the 0 and not the rights found above.
  if (names_.IsErased(conference)) rights = 0;
  if (current) session_->CacheRights(conference, rights);
  return rights;
}

void ConferenceStore::mAddMsg(std::uint16_t index, std::uint16_t conference) {
  ConferenceRecord* current = session_ ? session_->CurrentConference(conference) : nullptr;
  ConferenceRecord loaded;
  if (!current && LoadConf(conference, loaded, kConfTextList) != 0) return;
  // From here on `c` is either the session's own record, changed in place, or the local copy,
  // which must be saved before returning.
  ConferenceRecord& c = current ? *current : loaded;
  assert(c.TextList && "the current conference is kept with its text list");

  if (c.ConfFlags & kConfErased) {
    Print(Format("%%%%%% mAddMsg: Möte <%ld> är raderat.\n"_cp437, conference));
    // The copy is unchanged, so this writes nothing and only drops its list.
    if (!current) ucSaveConf(conference, loaded, true);
    return;
  }
  c.LastText = Now();
  c.ConfDirty |= kConfRecordChanged | kConfTextListChanged;
  // Taken before the insertion: it serves the room check, tells an append from an insertion, and
  // gives the new count. Going from 15 to 16 texts sets the move bit; going from 16 to 17 does
  // not.
  const std::size_t before = c.TextList->size();
  // Reaching a multiple of 16 already needs the next block: the room on disk
  // is count - count % 16 + 16, so writing in place would run into the next
  // conference's list.
  if (OutgrowsRoom(before, before + 1, kTextListBlock)) c.ConfDirty |= kConfTextListMoves;
  const std::size_t position = InsertText(*c.TextList, index);
  // An append shifts no entry, so stored positions stay right. An insertion further down moves the
  // entries behind it, and the reading position and export mark must follow.
  if (position < before) {
    if (current) session_->TextInsertedAt(conference, position);
    c.ExportMark = ExportMarkAfterInsert(c.ExportMark, position);
  }
  c.ConfTexts = static_cast<std::uint16_t>(before + 1);
  if (session_) session_->TextAdded(conference, index);
  // The current conference is not written here; its dirty bits stay set for a later save.
  if (!current) ucSaveConf(conference, loaded, true);
}

void ConferenceStore::mSubMsg(std::uint16_t index, std::uint16_t conference) {
  ConferenceRecord* current = session_ ? session_->CurrentConference(conference) : nullptr;
  ConferenceRecord loaded;
  if (!current && LoadConf(conference, loaded, kConfTextList) != 0) return;
  ConferenceRecord& c = current ? *current : loaded;
  assert(c.TextList && "the current conference is kept with its text list");

  if (c.ConfFlags & kConfErased) {
    Print(Format("%%%%%% mSubMsg: Möte <%ld> är raderat.\n"_cp437, conference));
    return;
  }
  // Empty when the text is not in the list; the function then returns with record and files
  // unchanged.
  const std::optional<std::size_t> position = RemoveText(*c.TextList, index);
  if (!position) {
    // Without a translation function the message shows the plain index.
    const long global = globalOf_ ? static_cast<long>(globalOf_(index)) : static_cast<long>(index);
    Print(Format("%%%%%% mSubMsg: Text %ld finns ej i mötet.\n"_cp437, global));
    return;
  }
  // No move bit is needed, as a shorter list fits where it lies: going from 16 texts to 15 writes
  // 16 slots into room for 32. `LastText` keeps its time, since nothing was added.
  c.ConfDirty |= kConfRecordChanged | kConfTextListChanged;
  c.ConfTexts = static_cast<std::uint16_t>(c.TextList->size());
  c.ExportMark = ExportMarkAfterRemove(c.ExportMark, *position);
  if (session_) {
    session_->TextRemoved(conference, index);
    // Reading positions belong to the current conference, so a removal elsewhere leaves them
    // alone.
    if (current) session_->ReadingPositionReset(conference);
  }
  if (!current) ucSaveConf(conference, loaded, true);
}

void ConferenceStore::OpenConfFiles() {
  // Only the outermost call opens the files; inner calls just raise the depth, and each needs its
  // own CloseConfFiles.
  if (batchDepth_++ > 0) return;
  batch_.emplace(BatchFiles{Open(kConfHeadFile, OpenMode::kReadWrite),
                            Open(kConfMsgFile, OpenMode::kReadWrite),
                            Open(kConfRightsFile, OpenMode::kReadWrite)});
}

void ConferenceStore::CloseConfFiles() {
  assert(batchDepth_ > 0 && "CloseConfFiles without OpenConfFiles");
  if (--batchDepth_ > 0) return;
  Close(std::move(batch_->head));
  Close(std::move(batch_->msg));
  Close(std::move(batch_->rights));
  // An empty `batch_` is what sends later operations back to opening their own files, so it must
  // not keep the closed ones.
  batch_.reset();
}

void ConferenceStore::InitConfCache() { cache_.Clear(); }

// Unlike InitConfCache, this also tells the session, if there is one, to drop its reading queues.
void ConferenceStore::ResetConfCache() {
  cache_.Clear();
  if (session_) session_->ReadingQueuesCleared();
}

}  // namespace common
