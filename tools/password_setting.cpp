// tools/password_setting.cpp: checking a new password against the board's
// rule and writing the stored field into "dat/users.dat". Nothing is written
// for a password that breaks the rule, and the plain text never leaves the
// buffers that are zeroed here.
#include "tools/password_setting.h"

#include <vector>

#include "common/user_record.h"
#include "kvix/admin/password.h"
#include "tools/settings_file_writer.h"
#include "tools/whole_file.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

// In ASCII '.', '/' and the digits are adjacent, so the last range covers exactly those twelve
// characters.
bool InPasswordClass(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '.' && c <= '9');
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Writing through a volatile pointer keeps the compiler from dropping the stores as dead. The
// bytes must be zeroed before clear(), which sets the size to 0 without erasing them.
void WipeSecret(std::string& text) {
  volatile char* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

std::optional<std::string> PasswordRuleBroken(std::string_view password) {
  if (password.size() < kMinimumPassword || password.size() > kMaximumPassword)
    return "a password has 4 to 8 characters";
  for (const char c : password)
    if (!InPasswordClass(c)) return "a password holds only a-z A-Z 0-9 '.' and '/'";
  return std::nullopt;
}

std::string StoredPasswordField(std::string_view password, std::uint16_t number) {
  std::string lower;
  // Reserving up front keeps the string from reallocating as it grows, which would leave a copy
  // behind that WipeSecret cannot reach.
  lower.reserve(kMaximumPassword + 1);
  for (std::size_t i = 0; i < password.size() && i < kMaximumPassword; ++i)
    lower.push_back(LowerAscii(password[i]));
  std::string hash = kvix::admin::PasswordHash(lower, kvix::admin::PasswordSalt(number));
  WipeSecret(lower);
  // A traditional result is 2 salt characters and 11 of hash, 13 in all; the salt is cut off, as
  // it can be derived again from the user number. Any other length gives an empty field.
  std::string field =
      hash.size() == 2 + kvix::admin::kPasswordFieldLength ? hash.substr(2) : std::string();
  WipeSecret(hash);
  return field;
}

std::optional<std::string> WritePasswordField(const fs::path& dir, std::uint16_t number,
                                              std::string_view field) {
  // Taken before the file is read and held until the return, so that the read, the change and the
  // replacement are one step to others using the lock.
  const SettingsWriteLock lock(dir);
  if (!lock.Held()) return lock.Refusal();
  const fs::path users = dir / common::kUsersFile;
  std::optional<std::vector<std::byte>> bytes = ReadWholeFile(users);
  if (!bytes) return users.string() + " cannot be read; nothing was written";
  // Records are indexed by user number from 0, so user 0 is the first. The size test below needs
  // the whole record to be present.
  const std::size_t at = static_cast<std::size_t>(number) * common::kUserRecordSize;
  if (bytes->size() < at + common::kUserRecordSize)
    return users.string() + " has no record for user " + std::to_string(number) +
           "; nothing was written";
  // `place` points into `bytes`, which must not be resized while it is in use. Just this record is
  // decoded and encoded again; the other bytes go back as they were read.
  const std::span<std::byte> place(bytes->data() + at, common::kUserRecordSize);
  common::UserRecord record = common::DecodeUser(place);
  record.Password = std::string(field);
  const auto encoded = common::EncodeUser(record);
  std::copy(encoded.begin(), encoded.end(), place.begin());
  return ReplaceFileBeside(users, *bytes);
}

}  // namespace tools
