// kvix/admin/password.cpp: hashing with crypt(3) and a salt made from the
// user number, the check at login and the password dialogues; every typed
// password is wiped from its buffer whichever way the dialogue ends.
#include "kvix/admin/password.h"

#include <crypt.h>

#include <cassert>
#include <cstring>
#include <memory>

#include "kvix/board/current_user.h"
#include "kvix/parser/line_editor.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/char_class.h"
#include "platform/console/cp437_literal.h"

namespace kvix::admin {

using namespace platform::cp437_literals;

namespace {

namespace term = kvix::terminal;

// The crypt(3) alphabet in the order of its values; the salt uses the same.
constexpr std::string_view kAlphabet = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kHashLength = 13;
constexpr int kOperatorLevel = 9;
constexpr std::size_t kMinimumLength = 4;
// One more than allowed, so that a password that is too long is seen.
constexpr std::size_t kNewPasswordInput = kTypedPasswordLimit + 1;

void Wipe(void* data, std::size_t size) {
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

// An input buffer for a password: its storage is reserved once, so editing
// never copies the text elsewhere, and it is zeroed whatever way it goes.
class PasswordBuffer {
 public:
  PasswordBuffer() { text.reserve(32); }
  ~PasswordBuffer() { parser::WipeText(text); }
  PasswordBuffer(const PasswordBuffer&) = delete;
  PasswordBuffer& operator=(const PasswordBuffer&) = delete;
  std::string text;
};

void ReadPassword(PasswordBuffer& buffer, std::size_t limit, std::string_view prompt) {
  parser::Getln(buffer.text, limit, "ocelpr", {prompt});
}

bool SameField(std::string_view stored, std::string_view hash) {
  // Compared in full whatever differs first: the time taken tells nothing.
  if (stored.size() != kPasswordFieldLength || hash.size() != kPasswordFieldLength) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < kPasswordFieldLength; ++i)
    diff |= static_cast<unsigned char>(stored[i] ^ hash[i]);
  return diff == 0;
}

std::string FieldOfHash(std::string&& hash) {
  std::string field = hash.size() == kHashLength ? hash.substr(2) : std::string();
  Wipe(hash.data(), hash.size());
  return field;
}

bool ValidNewPassword(std::string_view typed) {
  const bool operatorLevel = board::CurrentUser().user.record.Level >= kOperatorLevel;
  if (typed.size() > kTypedPasswordLimit) return false;
  if (typed.size() < kMinimumLength && !operatorLevel) return false;
  return text::AllInClass(typed, kPasswordClass);
}

bool AskOldPassword(std::string_view stored, std::uint16_t user) {
  PasswordBuffer old;
  ReadPassword(old, kTypedPasswordLimit, "Gammalt lösenord: "_cp437);
  if (old.text.empty()) return false;
  term::OutNewline();
  if (CheckPassword(stored, old.text, user)) return true;
  term::OutErrPrintf("Fel lösen.\n"_cp437);
  return false;
}

}  // namespace

std::string PasswordHash(std::string_view plain, std::array<char, 2> salt) {
  char key[kTypedPasswordLimit + 1] = {};
  std::memcpy(key, plain.data(), std::min(plain.size(), kTypedPasswordLimit));
  const char setting[3] = {salt[0], salt[1] != '\0' ? salt[1] : salt[0], '\0'};
  auto data = std::make_unique<crypt_data>();
  const char* result = crypt_r(key, setting, data.get());
  std::string hash = result != nullptr ? std::string(result) : std::string();
  Wipe(key, sizeof key);
  Wipe(data.get(), sizeof *data);
  // A library without the traditional hash answers with a failure token
  // ("*0"); no password can then match, which is the safe side.
  if (hash.size() != kHashLength) hash.clear();
  return hash;
}

std::array<char, 2> PasswordSalt(std::uint16_t user) {
  assert(user < 4096 && "salts exist for user numbers below 4096");
  return {kAlphabet[(user / 64) % 64], kAlphabet[user % 64]};
}

bool CheckPassword(std::string_view stored, std::string& typed, std::uint16_t user) {
  if (typed.empty()) return false;
  const std::string field = FieldOfHash(PasswordHash(typed, PasswordSalt(user)));
  parser::WipeText(typed);
  return !field.empty() && SameField(stored, field);
}

bool ChangePassword(std::string& stored, std::uint16_t user, bool askOld) {
  if (askOld && !stored.empty() && !AskOldPassword(stored, user)) return false;
  term::OutLine("Ange önskat lösenord.  Det måste vara 4-8 tecken och får bara innehålla\n"_cp437
                "a-z A-Z 0-9 '.' och '/'.\n"_cp437);
  PasswordBuffer fresh;
  ReadPassword(fresh, kNewPasswordInput, "Önskat lösenord: "_cp437);
  if (!ValidNewPassword(fresh.text)) {
    parser::WipeText(fresh.text);
    term::OutErrPrintf("\nOgiltigt lösenord.\n"_cp437);
    return false;
  }
  const bool removing = fresh.text.empty();
  std::string newField;
  if (!removing) {
    newField = FieldOfHash(PasswordHash(fresh.text, PasswordSalt(user)));
    parser::WipeText(fresh.text);
  }
  PasswordBuffer confirm;
  ReadPassword(confirm, kTypedPasswordLimit, "Verifiera      : ");
  if (removing) {
    if (!confirm.text.empty()) {
      term::OutErrPrintf("\nFel i verifieringen.\n");
      return false;
    }
    stored.clear();
    return true;
  }
  if (newField.empty() || !CheckPassword(newField, confirm.text, user)) {
    term::OutErrPrintf("\nFel i verifieringen.\n");
    return false;
  }
  stored = newField;
  return true;
}

}  // namespace kvix::admin
