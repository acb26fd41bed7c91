// common/text_store.cpp: adding and fetching texts and linking comments:
// headers, bodies and the receiver and comment spills. A spill that outgrows
// its room is written anew at the end of its file, and "dirty.lck" is made
// before a new text's first byte, so an interrupted save is repaired at the
// next start.
#include "common/text_store.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/file/byte_order.h"
#include "common/fatal_report.h"
#include "common/list_block.h"
#include "common/lock_files.h"
#include "common/system_file.h"

namespace common {

namespace {

// Saves texts across four files: a fixed header per index, bodies in one append-only file, and
// receiver and comment lists that overflow into two spill files. A save appends the body and any
// spill first, links the parent's comment list next and writes the new header after that, so
// positions are known before they are stored. OpenTextFiles must come before any read or write of
// these files, and PutHeader is the common exit for header changes because it also drops the
// cached copy and tells the session.
constexpr std::string_view kModule = "mutil";

template <typename... Args>
std::string Printf(const char* format, Args... args) {
  // snprintf cuts longer messages to 159 characters and a terminator.
  char text[160];
  std::snprintf(text, sizeof text, format, args...);
  return text;
}

// A list or body that its header says is there but is not: the store is
// damaged under us, and the run must not go on with half of it.
[[noreturn]] void ShortRead(std::string_view routine, int line) {
  // Reports first, because the exit call does not return.
  ReportInternalError(routine, "To few bytes read", kModule, line);
  ExitThroughPolicy(CurrentPolicy().get.exitCode);
}

// `slots` u16 entries: the list, then zeros.
std::vector<std::byte> EncodeEntries(std::span<const std::uint16_t> entries, std::size_t slots) {
  assert(slots >= entries.size() && "spill block smaller than its list");
  // Zero-filled slots make the unused tail of a block predictable when later comments are written
  // into it.
  std::vector<std::byte> block(2 * slots, std::byte{0});
  for (std::size_t i = 0; i < entries.size(); ++i) platform::PutU16(block, 2 * i, entries[i]);
  return block;
}

std::span<const std::byte> AsBytes(std::string_view text) {
  return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

// Converts the body's characters by `table`, except the rest of each line
// after an ^A (kludge lines keep their bytes, up to their carriage return).
void Convert(std::string& body, std::span<const std::uint8_t> table) {
  // The state lasts until a carriage return, so text before an ^A on the same line is still
  // converted. The table is indexed by the byte value and must have 256 entries.
  bool kludge = false;
  for (char& c : body) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x0D) kludge = false;
    else if (byte == 0x01) kludge = true;
    if (kludge || byte == 0x0D) continue;
    c = static_cast<char>(table[byte]);
  }
}

}  // namespace

void CreateTextFiles() {
  for (const char* name : {kMsgHdrFile, kMsgTxtFile, kSpillRcvFile, kSpillRplFile}) Creat(name);
}

bool BodyAppender::Append(std::span<const std::byte> bytes) {
  // Compares against the room left, so a large size cannot overflow a sum. A piece that does not
  // fit is refused whole, and nothing of it is written.
  if (bytes.size() > kMaxBodyLength - written_) return false;
  if (bytes.empty()) return true;
  Fwrite(stream_, bytes);
  written_ += bytes.size();
  return true;
}

bool BodyAppender::Append(std::string_view text) { return Append(AsBytes(text)); }

std::string StoredAuthorName(std::string_view name) {
  // With neither character present, find_first_of gives npos and min keeps the whole name. "Kalle
  // Anka (home)" is cut to "Kalle Anka " and then loses its trailing space.
  std::string_view cut = name.substr(0, std::min(name.find_first_of("/("), name.size()));
  while (!cut.empty() && cut.back() == ' ') cut.remove_suffix(1);
  return std::string(cut);
}

TextStore::TextStore(SystemRecord& system, Git* git, const NameTable& names,
                     ConferenceStore& confs, StoreSession* session)
    : system_(system), git_(git), names_(names), confs_(confs), session_(session) {}

void TextStore::OpenTextFiles() {
  assert(!files_ && "text files opened twice");
  // In append mode writes go to the end of the body file, wherever ReadBody last moved the
  // position.
  files_.emplace(Files{Open(kMsgHdrFile, OpenMode::kReadWrite),
                       Open(kSpillRcvFile, OpenMode::kReadWrite),
                       Open(kSpillRplFile, OpenMode::kReadWrite), Fopen(kMsgTxtFile, "a+b")});
}

void TextStore::CloseTextFiles() {
  // Closing twice does nothing. The cache is dropped with the files, so a later open starts from
  // what is on disk.
  if (!files_) return;
  Close(std::move(files_->head));
  Close(std::move(files_->rcvSpill));
  Close(std::move(files_->rplSpill));
  Fclose(std::move(files_->text));
  files_.reset();
  cache_.reset();
}

TextStore::Files& TextStore::Use() {
  assert(files_ && "text store used before OpenTextFiles");
  return *files_;
}

void TextStore::Print(std::string_view text) {
  if (session_) {
    session_->Print(text);
    return;
  }
  CurrentPolicy().output(text);
}

std::uint32_t TextStore::Now() const {
  // A clock that has been set takes precedence over the system clock.
  if (now_) return now_();
  using namespace std::chrono;
  return static_cast<std::uint32_t>(
      duration_cast<seconds>(system_clock::now().time_since_epoch()).count());
}

TextHeader TextStore::GetHeaderRecord(std::uint16_t index) {
  TextHeaderBytes bytes{};
  // Reads the file directly, past the one-header cache.
  Get(Use().head, bytes, index);
  return DecodeTextHeader(bytes);
}

bool TextStore::IsDeletedText(std::uint16_t index, const TextHeader& header) const {
  // With a GIT in memory its deleted bit decides and the header flag is not consulted.
  if (git_) return git_->GitNumber(index).deleted;
  return IsDeleted(header);
}

std::uint32_t TextStore::l2Global(std::uint16_t index) {
  if (git_) return git_->GitNumber(index).number;
  return GetHeaderRecord(index).Gn;
}

bool TextStore::mGetHeader(std::uint16_t index, TextHeader& header, unsigned parts,
                           std::vector<std::uint16_t>* receivers,
                           std::vector<std::uint16_t>* comments) {
  // The GIT is consulted only after the index is known to be below TextCount.
  if (index >= system_.TextCount || (git_ && git_->GitNumber(index).deleted)) {
    ReportInternalError("mGetHeader", "Invalid message number", kModule, 651);
    return false;
  }
  // Without kTextHeader in `parts`, the caller's own header supplies the counts and spill
  // positions, and the cache is neither read nor filled.
  const bool fromStore = (parts & kTextHeader) != 0;
  if (fromStore) {
    // One header is cached; another index replaces it along with its receiver list.
    if (!cache_ || cache_->index != index) cache_ = CachedHeader{index, GetHeaderRecord(index), {}};
    header = cache_->header;
  }
  if ((parts & kTextReceivers) && receivers) {
    if (fromStore && cache_->receivers) {
      *receivers = *cache_->receivers;
    } else {
      *receivers = ReadReceivers(header);
      if (fromStore) {
        // ReadReceivers may have set a bad RcvCount to zero, so the corrected header is cached
        // next to its list. A repeated call then gets the same pair without a second message.
        cache_->header = header;
        cache_->receivers = *receivers;
      }
    }
  }
  if ((parts & kTextComments) && comments) *comments = ReadComments(header);
  return true;
}

std::vector<std::uint16_t> TextStore::ReadSpill(File& file, std::uint32_t position,
                                                std::size_t count) {
  std::vector<std::byte> bytes(2 * count);
  Lseek(file, position, SeekOrigin::kStart);
  // Asking for zero entries passes this test, since zero bytes are expected.
  if (Read(file, bytes) != bytes.size()) ShortRead("ReadSpill", 0);
  std::vector<std::uint16_t> entries(count);
  for (std::size_t i = 0; i < count; ++i) entries[i] = platform::GetU16(bytes, 2 * i);
  return entries;
}

std::vector<std::uint16_t> TextStore::ReadReceivers(TextHeader& header) {
  const std::size_t count = header.RcvCount;
  if (count < 1 || count > kMaxReceivers) {
    Print(Printf("Error in message %ld, wrong n.o receivers. (%hd)\n",
                 static_cast<long>(header.Gn), static_cast<short>(header.RcvCount)));
    // Clears the count in memory only, so it agrees with the empty list returned.
    header.RcvCount = 0;
    return {};
  }
  // Eight receivers give five from the header and three from the spill file.
  std::vector<std::uint16_t> out(header.Rcv.begin(),
                                 header.Rcv.begin() + std::min(count, kHeaderReceivers));
  if (count > kHeaderReceivers) {
    const auto spilled = ReadSpill(Use().rcvSpill, header.RcvSpillPos, count - kHeaderReceivers);
    out.insert(out.end(), spilled.begin(), spilled.end());
  }
  return out;
}

std::vector<std::uint16_t> TextStore::ReadComments(const TextHeader& header) {
  // A count above 50 was never written by us; reading it would run past the
  // comment list into whatever follows in the spill file.
  const std::size_t count = std::min<std::size_t>(header.RplCount, kMaxComments);
  std::vector<std::uint16_t> out(header.Rpl.begin(),
                                 header.Rpl.begin() + std::min(count, kHeaderComments));
  if (count > kHeaderComments) {
    const auto spilled = ReadSpill(Use().rplSpill, header.RplSpillPos, count - kHeaderComments);
    out.insert(out.end(), spilled.begin(), spilled.end());
  }
  return out;
}

void TextStore::ReadBody(const TextHeader& header, const BodySink& sink) {
  if (header.BodyPos == kInvalidBodyPos) {
    Print("%%% Invalid message offset\n");
    return;
  }
  Stream& text = Use().text;
  Fseek(text, header.BodyPos, SeekOrigin::kStart);
  std::array<std::byte, kBodyPiece + 1> buffer{};
  std::size_t left = header.BodyLength;
  while (left > 0) {
    const std::size_t piece = std::min(left, kBodyPiece);
    // The same buffer serves each round, so the sink must use or copy the bytes before it returns.
    // The last piece may be shorter.
    const std::span<std::byte> part(buffer.data(), piece);
    if (Fread(text, part) != piece) ShortRead("ReadBody", 0);
    sink(part);
    left -= piece;
  }
}

bool TextStore::MayRead(std::uint16_t user, std::uint8_t level, const TextHeader& header,
                        std::span<const std::uint16_t> receivers) {
  // Authors at level 2 and up can read their own text whatever the receivers' rights.
  if (header.Author == user && level > 1) return true;
  // Cached rights belong to the current user, so they are used only for that user. They can grant
  // but not refuse: a missing or negative entry falls through to GetRights below, and one readable
  // receiver is enough.
  if (session_ && session_->CurrentUser() == user) {
    for (const std::uint16_t r : receivers) {
      const auto cached = session_->CachedRights(ReceiverNumber(r));
      if (cached && (*cached & kRightRead)) return true;
    }
  }
  for (const std::uint16_t r : receivers)
    if (confs_.GetRights(user, level, ReceiverNumber(r), false) & kRightRead) return true;
  return false;
}

std::uint32_t TextStore::BodyEnd() {
  return static_cast<std::uint32_t>(Fseek(Use().text, 0, SeekOrigin::kEnd));
}

void TextStore::WriteNewReceivers(TextHeader& header, std::span<const std::uint16_t> receivers) {
  header.RcvCount = static_cast<std::uint16_t>(receivers.size());
  // Clears all five slots so a shorter list leaves no old entries behind.
  header.Rcv = {};
  std::copy_n(receivers.begin(), std::min(receivers.size(), kHeaderReceivers), header.Rcv.begin());
  if (receivers.size() <= kHeaderReceivers) return;
  const auto spilled = receivers.subspan(kHeaderReceivers);
  File& file = Use().rcvSpill;
  // The position is set only in the header in memory; the caller must still write that header.
  header.RcvSpillPos = static_cast<std::uint32_t>(Lseek(file, 0, SeekOrigin::kEnd));
  Write(file, EncodeEntries(spilled, BlockRoom(spilled.size(), kSpillBlock)));
}

void TextStore::LinkComment(std::uint16_t index, std::uint16_t parentIndex, TextHeader& parent) {
  const std::size_t count = parent.RplCount;
  // At 50 comments the parent is not rewritten at all.
  if (count >= kMaxComments) return;  // still a comment by its Parent, just not listed
  File& file = Use().rplSpill;
  if (count < kHeaderComments) {
    parent.Rpl[count] = index;
  } else if (count % kSpillBlock != 0) {
    // There is a free slot in the current block, so only two bytes are written. With count 7 the
    // new entry is spill slot 2, four bytes past RplSplillPos.
    std::array<std::byte, 2> entry{};
    platform::PutU16(entry, 0, index);
    Lseek(file, parent.RplSpillPos + 2 * static_cast<std::uint32_t>(count - kHeaderComments),
          SeekOrigin::kStart);
    Write(file, entry);
  } else {
    // The block is full: the list moves to the end with room for the next block.
    std::vector<std::uint16_t> spilled = ReadSpill(file, parent.RplSpillPos, count - kHeaderComments);
    // The sixth comment also comes here: count 5 reads no old entries and starts the first block.
    // With blocks of 5, count 10 copies five entries plus the new one into a fresh block of ten
    // slots.
    spilled.push_back(index);
    parent.RplSpillPos = static_cast<std::uint32_t>(Lseek(file, 0, SeekOrigin::kEnd));
    Write(file, EncodeEntries(spilled, BlockRoom(spilled.size(), kSpillBlock)));
  }
  // The parent's header goes last, so its count and position cover an entry only after that entry
  // has been written.
  parent.RplCount = static_cast<std::uint16_t>(count + 1);
  PutHeader(parentIndex, parent);
}

void TextStore::CommitAfterSave() {
  Files& f = Use();
  // All four commits run while the array is built, so one failure does not skip the others. Errors
  // are printed and the save goes on.
  const std::pair<const char*, int> results[] = {
      {"fhHead", CommitFile(f.head)},
      {"fhRcvSpill", CommitFile(f.rcvSpill)},
      {"fhRplSpill", CommitFile(f.rplSpill)},
      {"fpText", CommitFile(f.text)},
  };
  for (const auto& [name, error] : results)
    if (error != 0) Print(Printf("\n%%%%%% CommitFile(%s) returned error (%d).\n", name, error));
}

void TextStore::AppendToNetmailQueue(std::uint16_t index) {
  File queue = common::Open(kNetmailQueueFile, OpenMode::kWriteCreate);
  std::array<std::byte, 2> entry{};
  // The queue holds the text's index, not its global number.
  platform::PutU16(entry, 0, index);
  Lseek(queue, 0, SeekOrigin::kEnd);
  Write(queue, entry);
  Close(std::move(queue));
}

void TextStore::LinkIntoConferences(std::uint16_t index, std::span<const std::uint16_t> receivers) {
  // Opening and closing are skipped together when the only receiver is the session's current
  // conference. Both tests use this one flag, so the calls stay paired.
  const bool onlyCurrent = receivers.size() == 1 && session_ &&
                           session_->CurrentConference(ReceiverNumber(receivers[0])) != nullptr;
  if (!onlyCurrent) confs_.OpenConfFiles();
  for (const std::uint16_t r : receivers) confs_.mAddMsg(index, ReceiverNumber(r));
  if (!onlyCurrent) confs_.CloseConfFiles();
}

// Returns the new global number, or 0 when the text cannot be stored or the body writer gives up.
// The header is changed in place with times, positions, counts and number.
std::uint32_t TextStore::AddText(TextHeader& header, std::span<const std::uint16_t> receivers,
                                 const BodyWriter& writeBody) {
  assert(git_ && "the board keeps the GIT in memory");
  assert(!receivers.empty() && receivers.size() <= kMaxReceivers && "1-25 receivers");
  if (!CanStoreText(system_)) return 0;
  // Before the first byte: a run that dies inside the save is repaired.
  MarkDirty();
  Files& f = Use();
  const std::uint16_t index = system_.TextCount;
  header.Written = header.Arrived = Now();
  // With Author 0 the name given by the caller stands.
  if (header.Author != 0) header.AuthorName = StoredAuthorName(names_.Name(header.Author));
  // Must be taken before the body is written, while the end of the file is still the start of this
  // text.
  header.BodyPos = BodyEnd();
  WriteNewReceivers(header, receivers);

  // The body goes before the comment link, so a failed body leaves the
  // parent's comment list untouched.
  BodyAppender appender(f.text);
  // Bytes already appended stay in the files, but no header is written for them.
  if (!writeBody(appender)) return 0;
  // The terminator is outside BodyLength: a three-character body takes four bytes and has length
  // 3.
  const std::byte nul{0};
  Fwrite(f.text, std::span<const std::byte>(&nul, 1));
  header.BodyLength = static_cast<std::uint16_t>(appender.Written());
  if (appender.Written() != 0 && !f.text.Flush()) Print("\n%%% fflush(fpText) returned error\n");

  // A parent must be older, so its index has to be below the new one. A deleted parent stays in
  // Parent but its comment list is not extended.
  if (header.Parent != kNoParent) {
    if (header.Parent >= index) {
      header.Parent = kNoParent;  // no such older text: not a comment
    } else if (!git_->GitNumber(header.Parent).deleted) {
      TextHeader parent = GetHeaderRecord(header.Parent);
      LinkComment(index, header.Parent, parent);
    }
  }
  if (system_.SysFlags & kSysFileSafety) CommitAfterSave();

  // NextText is read before AssignNewText, which runs last, after the header and conference links
  // are in place.
  header.Gn = system_.NextText;
  PutHeader(index, header);
  if (header.TextFlags & kTextNetmail) AppendToNetmailQueue(index);
  LinkIntoConferences(index, receivers);
  if (session_) session_->AuthorWrote(index, receivers, (header.TextFlags & kTextAnonymous) == 0);
  AssignNewText(system_, *git_);
  return header.Gn;
}

// Returns the index rather than the global number, and leaves conference links to the caller.
// Written and the name strings stay as passed in.
std::optional<std::uint16_t> TextStore::AddImportedText(TextHeader& header, std::string_view body,
                                                        std::span<const std::uint8_t> conversion) {
  if (!CanStoreText(system_)) return std::nullopt;
  MarkDirty();
  Files& f = Use();
  const std::uint16_t index = system_.TextCount;
  header.Arrived = Now();

  std::string text(body.substr(0, kMaxBodyLength));
  // Drops one of two closing carriage returns: "Hej\r\r" is stored as "Hej\r".
  if (text.size() >= 2 && text.ends_with("\r\r")) text.pop_back();
  // A table of another size means no conversion, since each byte value needs an entry.
  if (conversion.size() == 256) Convert(text, conversion);
  header.BodyPos = BodyEnd();
  // Added after conversion so the terminator is not mapped, and taken off again in BodyLength.
  text.push_back('\0');
  Fwrite(f.text, AsBytes(text));
  // The body must reach the file before a header points at it: a run killed
  // after the header would otherwise leave a text whose body never existed.
  if (!f.text.Flush()) Print("\n%%% fflush(fpText) returned error\n");
  header.BodyLength = static_cast<std::uint16_t>(text.size() - 1);

  if (header.Parent != kNoParent) {
    if (header.Parent >= index) {
      Print(Printf("\nCan't link to msg %hd\r\n", static_cast<short>(header.Parent)));
      header.Parent = kNoParent;
    } else {
      // The parent is read first because without a GIT its header flag tells whether it is
      // deleted. Unlike AddText, a deleted parent is dropped from the new header.
      TextHeader parent = GetHeaderRecord(header.Parent);
      if (IsDeletedText(header.Parent, parent)) {
        header.Parent = kNoParent;
      } else {
        header.ParentAuthor = parent.Author;
        LinkComment(index, header.Parent, parent);
      }
    }
  }
  header.Gn = system_.NextText;
  PutHeader(index, header);
  // The counters move after the header is written, so TextCount does not include a text whose
  // header has yet to be put.
  system_.TextCount = static_cast<std::uint16_t>(index + 1);
  system_.NextText += 1;
  return index;
}

void TextStore::PutHeader(std::uint16_t index, const TextHeader& header) {
  Put(Use().head, EncodeTextHeader(header), index);
  // A cached copy would hold the old counts and links, so the next mGetHeader must read this
  // record again.
  if (cache_ && cache_->index == index) cache_.reset();
  if (session_) session_->HeaderChanged(index);
}

void TextStore::WriteReceivers(std::uint16_t index, TextHeader& header,
                               std::span<const std::uint16_t> receivers) {
  assert(!receivers.empty() && receivers.size() <= kMaxReceivers && "1-25 receivers");
  if (IsDeleted(header) || (git_ && git_->GitNumber(index).deleted)) return;
  // The header must come in with its stored count and spill position, because the old room is
  // worked out from them. A count above 25 is taken as no room, which forces a new block.
  const std::size_t oldCount = header.RcvCount <= kMaxReceivers ? header.RcvCount : 0;
  const std::size_t oldRoom =
      oldCount > kHeaderReceivers ? BlockRoom(oldCount - kHeaderReceivers, kSpillBlock) : 0;

  header.RcvCount = static_cast<std::uint16_t>(receivers.size());
  header.Rcv = {};
  std::copy_n(receivers.begin(), std::min(receivers.size(), kHeaderReceivers), header.Rcv.begin());
  if (receivers.size() > kHeaderReceivers) {
    const auto spilled = receivers.subspan(kHeaderReceivers);
    // With blocks of 5, going from 7 to 9 receivers spills 4 entries and reuses the old five
    // slots. Going to 10 spills 5, needs ten slots and moves to the end of the file.
    const std::size_t room = BlockRoom(spilled.size(), kSpillBlock);
    File& file = Use().rcvSpill;
    if (room <= oldRoom)
      Lseek(file, header.RcvSpillPos, SeekOrigin::kStart);
    else
      header.RcvSpillPos = static_cast<std::uint32_t>(Lseek(file, 0, SeekOrigin::kEnd));
    // Writes the full room, so a shortened list also zeroes the slots it no longer uses within
    // that room.
    Write(file, EncodeEntries(spilled, room));
  }
  PutHeader(index, header);
}

}  // namespace common
