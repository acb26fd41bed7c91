// tools/password_setting.h: setting or clearing a user's password from the
// setup program, for a sysop who has lost his own or for accounts brought
// from elsewhere without one.
//
// Invariants:
//  1. The stored field is made exactly as the board makes it: the crypt(3)
//     hash of the password in lower case (the board's password prompts turn
//     what is typed into lower case) with the salt of the user number,
//     characters 3 to 13 of the result (kvix/admin/password.h).
//  2. Only a password of 4 to 8 characters of a-z A-Z 0-9 "." and "/" is
//     set; anything else writes nothing.
//  3. The plain password lives only in the caller's buffer and in this
//     module's copies, each zeroed before the call returns; it never reaches
//     the output, the command line or the log.
//  4. "dat/users.dat" is written whole beside itself and renamed over it,
//     under the setup program's write lock (tools/settings_file_writer.h):
//     while the board or the tosser runs nothing is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

inline constexpr std::size_t kMinimumPassword = 4;
inline constexpr std::size_t kMaximumPassword = 8;

// Why `password` may not be set, or nullopt when it may.
std::optional<std::string> PasswordRuleBroken(std::string_view password);

// The 11 characters the user record keeps for `password` of user `number`
// (lower-cased first); empty when the system's crypt library lacks the
// traditional hash.
std::string StoredPasswordField(std::string_view password, std::uint16_t number);

// Writes `field` (11 hash characters, or empty to clear) as the password of
// user `number` in the store at dir. The refusal, or nullopt when written.
[[nodiscard]] std::optional<std::string> WritePasswordField(const std::filesystem::path& dir,
                                                            std::uint16_t number,
                                                            std::string_view field);

// Sets every byte of `text` to zero where it lies.
void WipeSecret(std::string& text);

}  // namespace tools
