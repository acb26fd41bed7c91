// Passwords: the crypt(3) hash against published vectors, the salt of a
// user number, and the check made at login.
#include "kvix/admin/password.h"

#include <gtest/gtest.h>

#include <string>

namespace kvix::admin {
namespace {

// The tests call the hash, the salt and the login check directly, without the dialogues. Fixed
// vectors pin the hash first, and the later tests build on it by making their stored fields with
// PasswordHash and PasswordSalt.
TEST(PasswordHashTest, PublishedTraditionalDesVectors) {
  struct Case {
    const char* plain;
    const char* salt;
    const char* hash;
  };
  const Case cases[] = {
      {"U*U*U*U*", "CC", "CCNf8Sbh3HDfQ"},
      {"U*U***U", "CC", "CCX.K.MFy4Ois"},
      {"U*U***U*", "CC", "CC4rMpbg9AMZ."},
      {"*U*U*U*U", "XX", "XXxzOu6maQKqQ"},
      {"", "SD", "SDbsugeBiC58A"},
      {"foo", "ab", "abQ9KY.KfrYrc"},
      // Only eight characters count, seven bits each.
      {"U*U*U*U*ignored", "CC", "CCNf8Sbh3HDfQ"},
      {"\xd5\xaa\xd5\xaa\xaa\xaa\xd5\xaa", "CC", "CC4rMpbg9AMZ."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(PasswordHash(c.plain, {c.salt[0], c.salt[1]}), c.hash);
  }
}

TEST(PasswordHashTest, MissingSecondSaltCharacterRepeatsTheFirst) {
  // Compares two calls with each other, so the rule is tested without a known hash.
  EXPECT_EQ(PasswordHash("foo", {'a', '\0'}), PasswordHash("foo", {'a', 'a'}));
}

TEST(PasswordSaltTest, TwoCharactersOfTheHashAlphabetFromTheUserNumber) {
  struct Case {
    std::uint16_t user;
    const char* salt;
  };
  // The first character counts whole groups of 64 and the second the remainder: 63 is 0 and 63,
  // giving ".z", while 512 is 8 and 0, giving "6.".
  for (const Case& c : {Case{0, ".."}, {1, "./"}, {2, ".0"}, {63, ".z"}, {64, "/."}, {512, "6."}}) {
    SCOPED_TRACE(c.user);
    const auto salt = PasswordSalt(c.user);
    EXPECT_EQ(std::string(salt.data(), 2), c.salt);
  }
}

TEST(CheckPasswordTest, MatchesOnlyItsOwnUsersFieldAndWipesTheTypedText) {
  // Dropping the two salt characters turns the 13-character hash into the 11 characters a user
  // record holds.
  const std::string field1 = PasswordHash("hemlig", PasswordSalt(1)).substr(2);
  const std::string field2 = PasswordHash("hemlig", PasswordSalt(2)).substr(2);
  ASSERT_EQ(field1.size(), kPasswordFieldLength);
  EXPECT_NE(field1, field2);  // the same password, different salts

  std::string typed = "hemlig";
  EXPECT_TRUE(CheckPassword(field1, typed, 1));
  EXPECT_TRUE(typed.empty());
  // Filled again before each check, because CheckPassword empties the text it is given.
  typed = "hemlig";
  EXPECT_FALSE(CheckPassword(field1, typed, 2));
  typed = "hemlis";
  EXPECT_FALSE(CheckPassword(field1, typed, 1));
  typed = "";
  // The stored field here really is the hash of an empty password, so only the test for empty
  // input makes this false.
  EXPECT_FALSE(CheckPassword(PasswordHash("", PasswordSalt(1)).substr(2), typed, 1));
  typed = "hemlig";
  EXPECT_FALSE(CheckPassword("", typed, 1));  // no stored hash never matches a text
}

}  // namespace
}  // namespace kvix::admin
