// kvix/admin/password.h: passwords as the user record keeps them.
//
// The record holds 11 characters of the traditional DES-based crypt(3) hash
// (characters 3 to 13 of the result, without the two salt characters); an
// empty field means the user has no password. The salt is not stored: it is
// made from the user number each time, the same in every program that
// checks passwords.
// Invariants:
//  1. A typed password lives only in an input buffer of the dialogue that
//     read it, and that buffer is zeroed as soon as the password is hashed;
//     it never reaches the log, the console's echo or the history.
//  2. An empty typed password never matches, and a failed change leaves the
//     stored field exactly as it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvix::admin {

inline constexpr std::size_t kPasswordFieldLength = 11;
inline constexpr std::size_t kTypedPasswordLimit = 8;
// Letters, digits, "." and "/": what the hash alphabet can carry.
inline constexpr std::string_view kPasswordClass = "a-zA-Z.-9";

// The standard crypt(3) of Unix Version 7: the two salt characters followed
// by 11 hash characters. Only the first 8 characters of `plain` count. When
// the second salt character is NUL the first is used in its place.
std::string PasswordHash(std::string_view plain, std::array<char, 2> salt);

// The two salt characters of a user number (0 to 4095).
std::array<char, 2> PasswordSalt(std::uint16_t user);

// Whether `typed` is the password whose hash is `stored`. The typed text is
// zeroed before the answer comes back.
bool CheckPassword(std::string_view stored, std::string& typed, std::uint16_t user);

// The dialogue that sets or changes the password of `user` in `stored` (the
// record's field, changed in memory only). With askOld and a password set,
// the old one is asked first. True when the field was changed.
bool ChangePassword(std::string& stored, std::uint16_t user, bool askOld);

}  // namespace kvix::admin
