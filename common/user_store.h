// common/user_store.h: loading and saving users in "dat/users.dat",
// "dat/ubitm.dat", "dat/mlist.dat" and "dat/marked.dat", creating new users
// from the default user, and the files of a fresh store.
//
// All file failures end the program with the store's fatal report
// (common/file_access.h): "dat/users.dat", "dat/ubitm.dat" and
// "dat/mlist.dat" must exist; "dat/marked.dat" is created when first needed.
//
// Invariants:
//  1. SaveUser writes the lists before the record, so a record on disk never
//     points at a list place that was not written yet; an interrupted save
//     leaves the old record pointing at the old, intact list.
//  2. A list is written in place only when it fits in the room it was loaded
//     with (common/user.h, invariant 3); otherwise at the end of its file.
//  3. The default user (0) has no bitmap record; its bitmap is never written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "common/user.h"

namespace common {

struct UserParts {
  bool bitmap = false;
  bool members = false;
  bool marked = false;
};
inline constexpr UserParts kRecordOnly{};
inline constexpr UserParts kAllParts{true, true, true};

// LoadUser: "Get"s record `number`, clears the in-memory state and loads the
// parts asked for. The bitmap has BitmapBytes(gitCapacity) bytes (all zero
// for the default user). A membership or marked list cut short by the end of
// its file keeps the entries that were there. A user without marks gets an
// empty marked list and MarkedPos kNoMarkedList.
User LoadUser(std::uint16_t number, UserParts parts, std::uint16_t gitCapacity);

// SaveUser: nothing is written unless kUserChanged is set. Then the changed
// membership list, the bitmap, the changed non-empty marked list and the
// record (with the dirty bits cleared). With `release` the loaded parts are
// dropped afterwards, also when nothing was written.
void SaveUser(std::uint16_t number, User& user, bool release);

// The lowest user number 1-512 whose name is free and whose mailbox
// conference is erased (asked through `mailboxErased`), or nullopt.
std::optional<std::uint16_t> FindFreeUserNumber(
    const class NameTable& names, const std::function<bool(std::uint16_t)>& mailboxErased);

// A new user `number` made from the default user (loaded with bitmap and
// membership list): Created = now, membership entry 0 = number, an empty
// marked list (every part loaded, as LoadUser with kAllParts gives),
// record and list changed and the list to be written at the end of its file
// (it must not overwrite the default user's). Number 1, the first user, gets
// Level 10 and every privilege. Save it with SaveUser; the system record's
// UserCount and TopUser are the caller's.
User NewUserFromDefault(std::uint16_t number, std::uint32_t now, std::uint16_t gitCapacity);

// The system record's side of a created user: UserCount + 1, TopUser raised
// to `number` when higher (never lowered), and the record saved without the
// GIT. Called after the user and its mailbox were saved.
void CountNewUser(struct SystemRecord& system, std::uint16_t number);

// The user files of a fresh store, in the current (system) directory, whose
// "dat" directory exists: "dat/users.dat" with `defaultUser` as record 0,
// "dat/names.dat" with 769 free records (27684 bytes), an empty
// "dat/ubitm.dat" and "dat/mlist.dat" holding the default user's
// membership list (entry 0 = 0) at position 0. Existing files are replaced.
void CreateUserFiles(const UserRecord& defaultUser);

}  // namespace common
