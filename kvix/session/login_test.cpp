// Login through a real line: a store made by kvixsetup, lined on loopback,
// the kvix binary answering a caller who types as a person would.
#include "kvix/session/login.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/byte_order.h"
#include "kvix/parser/scripted_caller.h"
#include "platform/process/run_program.h"

namespace kvix::session {
namespace {

namespace fs = std::filesystem;
using parser::testing::BinaryPath;
using parser::testing::ReadWholeFile;
using parser::testing::ScriptedCall;

constexpr std::size_t kUserSize = 357;
constexpr std::size_t kNameSize = 36;

std::string TestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

std::string NameEntry(const fs::path& store, int number) {
  const std::string names = ReadWholeFile(store / "dat/names.dat");
  const std::string entry = names.substr(static_cast<std::size_t>(number) * kNameSize, kNameSize);
  return entry.substr(0, entry.find('\0'));
}

std::uint8_t UserByte(const fs::path& store, int number, std::size_t offset) {
  const std::string users = ReadWholeFile(store / "dat/users.dat");
  const std::size_t at = static_cast<std::size_t>(number) * kUserSize + offset;
  return at < users.size() ? static_cast<std::uint8_t>(users[at]) : 0xEE;
}

std::uint16_t SystemU16(const fs::path& store, std::size_t offset) {
  const std::string sys = ReadWholeFile(store / "dat/system.dat");
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(sys[offset]) |
                                    static_cast<std::uint8_t>(sys[offset + 1]) << 8);
}

bool StoreChecks(const fs::path& store) {
  return platform::RunProgram({BinaryPath("kvixsetup").string(), {"check", store.string()}}) == 0;
}

// Registration after the name question: real name as offered, the password
// twice, then empty address, telephone and birthday.
void Register(ScriptedCall& call, const std::string& password) {
  ASSERT_TRUE(call.WaitFor("Riktigt namn: "));
  call.Send("\r");
  ASSERT_TRUE(call.WaitFor("senord: "));
  call.Send(password + "\r");
  ASSERT_TRUE(call.WaitFor("Verifiera      : "));
  call.Send(password + "\r");
  ASSERT_TRUE(call.WaitFor(" skapad."));
  ASSERT_TRUE(call.WaitFor("Adress (1/3) : "));
  call.Send("\r");
  ASSERT_TRUE(call.WaitFor("Telefon      : "));
  call.Send("\r");
  ASSERT_TRUE(call.WaitFor("delsedatum : "));
  call.Send("\r");
}

// The first caller makes the store's master sysop, "Zez Azod", password "hemlig".
void MakeFirstUser(ScriptedCall& call) {
  ASSERT_TRUE(call.Dial());
  call.StartBoard("-p1 -b38400");
  ASSERT_TRUE(call.WaitFor("Hell dig o MasterSysop!"));
  ASSERT_TRUE(call.WaitFor("Namn: "));
  call.Send("Zez Azod\r");
  Register(call, "hemlig");
  ASSERT_EQ(call.Finish(), 2);
}

TEST(LoginProgramTest, FirstCallerOfANewStoreBecomesMasterSysop) {
  ScriptedCall call(TestName());
  ASSERT_TRUE(call.Ready());
  MakeFirstUser(call);
  const fs::path& store = call.Store();
  EXPECT_EQ(NameEntry(store, 1), "Zez Azod");
  EXPECT_EQ(UserByte(store, 1, 9), 10);     // Level
  EXPECT_EQ(UserByte(store, 1, 83), 0xFF);  // Privileges, both bytes
  EXPECT_EQ(UserByte(store, 1, 84), 0xFF);
  EXPECT_NE(UserByte(store, 1, 185), 0);    // a password hash, not the password
  EXPECT_EQ(ReadWholeFile(store / "dat/users.dat").find("hemlig"), std::string::npos);
  EXPECT_EQ(SystemU16(store, 110), 1);      // UserCount
  EXPECT_EQ(SystemU16(store, 124), 1);      // TopUser
  const std::string log = call.Log();
  EXPECT_NE(log.find("New user Zez Azod created"), std::string::npos) << log;
  EXPECT_NE(log.find("User Zez Azod logged on"), std::string::npos) << log;
  EXPECT_EQ(log.find("hemlig"), std::string::npos);
  EXPECT_NE(call.Console().find("Can not find TXT\\LOGO.ASC"), std::string::npos) << call.Console();
  EXPECT_TRUE(StoreChecks(store));
}

}  // namespace
}  // namespace kvix::session
