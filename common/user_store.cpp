// common/user_store.cpp: a user's files, read and written through the
// checked wrappers.
#include "common/user_store.h"

#include <cassert>
#include <limits>
#include <vector>

#include "common/file_access.h"
#include "common/name_table.h"
#include "common/system_file.h"
#include "common/system_record.h"
#include "common/user_lists.h"

namespace common {
namespace {

// The user number is the record index as it stands, user 0 included; the bitmap file differs and
// uses number - 1.
UserRecord GetUserRecord(std::uint16_t number) {
  std::array<std::byte, kUserRecordSize> bytes{};
  File file = Open(kUsersFile, OpenMode::kReadOnly);
  Get(file, bytes, number);
  Close(std::move(file));
  return DecodeUser(bytes);
}

// Replaces the whole record without reading it first: the reserved bytes travel in record.Image,
// so a record built from scratch would write zeros over them.
void PutUserRecord(std::uint16_t number, const UserRecord& record) {
  File file = Open(kUsersFile, OpenMode::kWriteOnly);
  Put(file, EncodeUser(record), number);
  Close(std::move(file));
}

ReadBitmap GetBitmap(std::uint16_t number, std::uint16_t gitCapacity) {
  ReadBitmap bitmap(BitmapBytes(gitCapacity));
  // User 0 has no bitmap record, and 0 - 1U would wrap to 4294967295. It gets a newly constructed
  // bitmap, and the file isn't opened.
  if (number == kDefaultUser) return bitmap;
  File file = Open(kBitmapFile, OpenMode::kReadOnly);
  Get(file, bitmap.Bytes(), number - 1U);
  Close(std::move(file));
  return bitmap;
}

// A list's block as far as the file holds it: a short read is no failure.
std::vector<std::uint16_t> ReadList(const char* path, std::uint32_t position, std::size_t count,
                                    std::size_t roomBytes) {
  std::vector<std::byte> bytes(roomBytes);
  File file = Open(path, OpenMode::kReadOnly);
  Lseek(file, position, SeekOrigin::kStart);
  // Just the bytes really read are decoded; the rest of the buffer is zeros and would pass for
  // entries. With count 5 the room is 8 slots, 16 bytes; if 6 bytes come back, the list has 3
  // entries.
  const std::size_t got = Read(file, bytes);
  Close(std::move(file));
  return DecodeUserList(std::span<const std::byte>(bytes).first(got), count);
}

// Writes the list's block in place or, when it must move, at the end of the
// file; returns where it now lies.
std::uint32_t WriteList(const char* path, OpenMode mode, std::uint32_t position, bool move,
                        std::span<const std::uint16_t> list, std::size_t block) {
  File file = Open(path, mode);
  // Lseek's result is kept in both cases, since after a move it is the one source of the new
  // position for the record.
  const std::uint64_t at = move ? Lseek(file, 0, SeekOrigin::kEnd)
                                : Lseek(file, position, SeekOrigin::kStart);
  assert(at <= std::numeric_limits<std::uint32_t>::max() && "list file beyond 32-bit positions");
  // Writes the full room with its zero slots, not just the entries, so later adds that stay within
  // the block fit in place.
  Write(file, EncodeUserList(list, block));
  Close(std::move(file));
  return static_cast<std::uint32_t>(at);
}

// Drops the loaded parts but keeps the record; FindMember and the other list functions need a new
// load after this.
void Release(User& user) {
  user.readBits.reset();
  user.memberList.reset();
  user.markedList.reset();
}

}  // namespace

User LoadUser(std::uint16_t number, UserParts parts, std::uint16_t gitCapacity) {
  User user;
  // Comes first: the counts and positions in the record say where the lists lie and how much to
  // read.
  user.record = GetUserRecord(number);
  UserRecord& r = user.record;
  if (parts.bitmap) user.readBits = GetBitmap(number, gitCapacity);
  if (parts.members) {
    user.memberList =
        ReadList(kMemberListFile, r.MemberListPos, r.MemberCount, MemberListBytes(r.MemberCount));
    // Lowers the count to the entries found, so that it matches the list. No dirty bit is set, so
    // this alone doesn't cause a write.
    r.MemberCount = static_cast<std::uint16_t>(user.memberList->size());
  }
  if (parts.marked) {
    if (r.MarkedCount > 0) {
      user.markedList =
          ReadList(kMarkedListFile, r.MarkedPos, r.MarkedCount, MarkedListBytes(r.MarkedCount));
      r.MarkedCount = static_cast<std::uint16_t>(user.markedList->size());
    } else {
      // An empty list that counts as loaded, unlike nullopt; the file isn't touched. Resetting
      // MarkedPos makes the next marks go to the end of the file.
      user.markedList.emplace();
      r.MarkedPos = kNoMarkedList;
    }
  }
  return user;
}

void SaveUser(std::uint16_t number, User& user, bool release) {
  // The other dirty bits have no effect without kUserChanged, so code that changes a list must set
  // both.
  if ((user.UserDirty & kUserChanged) == 0) {
    if (release) Release(user);
    return;
  }
  UserRecord& r = user.record;
  if (user.memberList && (user.UserDirty & kMembersChanged) != 0) {
    // The lists are written before the record, because WriteList returns the position that the
    // record must hold.
    r.MemberListPos = WriteList(kMemberListFile, OpenMode::kWriteOnly, r.MemberListPos,
                                (user.UserDirty & kMembersMove) != 0, *user.memberList,
                                kMemberListBlock);
  }
  // The default user has no bitmap record: record "user - 1" does not exist.
  if (user.readBits && number != kDefaultUser) {
    // The bitmap has no dirty bit of its own: if it is loaded, it is written with any change to
    // the user.
    File file = Open(kBitmapFile, OpenMode::kWriteOnly);
    Put(file, user.readBits->Bytes(), number - 1U);
    Close(std::move(file));
  }
  // An emptied list isn't written: MarkedCount 0 in the record is enough, as LoadUser then skips
  // the file.
  if (user.markedList && (user.MarkedDirty & kMarkedChanged) != 0 && !user.markedList->empty()) {
    // kNoMarkedList is no position; without the second test it would be used as a seek to
    // 4294967295.
    const bool move = (user.MarkedDirty & kMarkedMove) != 0 || r.MarkedPos == kNoMarkedList;
    r.MarkedPos = WriteList(kMarkedListFile, OpenMode::kWriteCreate, r.MarkedPos, move,
                            *user.markedList, kMarkedListBlock);
  }
  // Cleared so that a second save doesn't append a moved list again.
  user.MarkedDirty = 0;
  user.UserDirty = 0;
  PutUserRecord(number, r);
  if (release) Release(user);
}

std::optional<std::uint16_t> FindFreeUserNumber(
    const NameTable& names, const std::function<bool(std::uint16_t)>& mailboxErased) {
  for (std::uint16_t n = kFirstUser; n <= kLastUser; ++n) {
    // mailboxErased is asked just for numbers whose name is free; the lowest number that passes
    // both tests wins.
    if (names.IsFree(n) && mailboxErased(n)) return n;
  }
  return std::nullopt;
}

// Builds the user in memory from user 0's record and memberships; nothing reaches the files until
// SaveUser.
User NewUserFromDefault(std::uint16_t number, std::uint32_t now, std::uint16_t gitCapacity) {
  User user = LoadUser(kDefaultUser, UserParts{.bitmap = true, .members = true}, gitCapacity);
  UserRecord& r = user.record;
  r.Created = now;
  std::vector<std::uint16_t>& list = *user.memberList;
  if (list.empty()) list.push_back(number);  // a template without its mailbox entry
  // Entry 0 still held the template's own mailbox, number 0; the conferences after it are kept.
  list[0] = number;
  r.MemberCount = static_cast<std::uint16_t>(list.size());
  // The default user's marks are not the new user's, and sharing its place in
  // "dat/marked.dat" would let one overwrite the other.
  r.MarkedCount = 0;
  r.MarkedPos = kNoMarkedList;
  // A self-registered user goes on into his first session with this object,
  // which must hold every part a loaded user has.
  user.markedList.emplace();
  if (number == kFirstUser) {
    r.Level = 10;
    r.Privileges = 0xFFFF;
  }
  // MemberListPos still points at the default user's block, so without kMembersMove the save would
  // overwrite that list.
  user.UserDirty = kUserChanged | kMembersChanged | kMembersMove;
  return user;
}

void CountNewUser(SystemRecord& system, std::uint16_t number) {
  ++system.UserCount;
  // A reused lower number leaves TopUser alone: number 3 with TopUser 10 keeps 10.
  if (number > system.TopUser) system.TopUser = number;
  SaveSystem(system, nullptr);
}

// The list fields are overridden whatever the template held, to match the single mailbox block
// written at the end.
void CreateUserFiles(const UserRecord& defaultUser) {
  UserRecord r = defaultUser;
  r.MemberCount = 1;
  r.MemberListPos = 0;
  r.MarkedCount = 0;
  r.MarkedPos = kNoMarkedList;

  Creat(kUsersFile);
  PutUserRecord(kDefaultUser, r);

  Creat(kNamesFile);
  File names = Open(kNamesFile, OpenMode::kWriteOnly);
  Write(names, NameTable().Encode());
  Close(std::move(names));

  // Stays empty, since user 0 has no bitmap record.
  Creat(kBitmapFile);

  Creat(kMemberListFile);
  const std::uint16_t mailbox[] = {kDefaultUser};
  // One entry takes 8 slots, 16 bytes, at the position 0 stored above; the next list appended
  // starts at 16.
  WriteList(kMemberListFile, OpenMode::kWriteOnly, 0, false, mailbox, kMemberListBlock);
}

}  // namespace common
