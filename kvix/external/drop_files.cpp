// kvix/external/drop_files.cpp: the three drop files line by line and byte
// by byte, from the facts alone.
#include "kvix/external/drop_files.h"

#include <span>
#include <string_view>

#include "common/user_record.h"
#include "kvix/external/split_name.h"
#include "platform/file/byte_order.h"

namespace kvix::external {
namespace {

// Builds the contents of the drop files in memory from a DoorFacts. The two text files go through
// Lines, where each << adds one line, so the order of the operands is the file's layout and an
// empty operand still takes up a line. The binary record starts as zeros and is then filled field
// by field at fixed offsets.
constexpr std::uint8_t kAnsiBbs = 1;
constexpr std::uint8_t kAvatar = 4;
constexpr std::uint8_t kIbmCharset = 1;
constexpr std::uint8_t kSysopLevel = 10;
// A door's scale of security levels: the top value stands for the sysop.
constexpr int kDoorSysopSecurity = 32000;
constexpr const char* kFixedCity = "Monkey Island,TM";

class Lines {
 public:
  Lines& operator<<(std::string_view line) {
    text_ += line;
    text_ += "\r\n";
    return *this;
  }
  // Narrower integers such as the 8-bit level convert to this overload, so 5 is written as the
  // digit "5" and not as a character.
  Lines& operator<<(std::uint32_t n) { return *this << std::string_view(std::to_string(n)); }
  // Moves the text out, so this is the last call on the object.
  std::string Take() { return std::move(text_); }

 private:
  std::string text_;
};

std::string_view YesNo(bool yes) { return yes ? "Y" : "N"; }

std::string_view DorinfoGraphics(std::uint8_t termType, bool variant) {
  if (termType == kAnsiBbs) return "1";
  if (termType == kAvatar) return variant ? "1" : "2";
  return "0";
}

// Up to, not including, the first "/" or "("; blanks before it stay.
std::string_view NameBeforeNote(std::string_view name) { return name.substr(0, name.find_first_of("/(")); }

}  // namespace

std::string DorinfoText(const DoorFacts& f, bool variant) {
  const SplitNameResult sysop = SplitName(f.sysopName);
  const SplitNameResult user = SplitName(f.userName);
  Lines out;
  out << f.bbsName << sysop.first << sysop.rest;
  out << ("COM" + std::to_string(f.linePort)) << (std::to_string(f.lineSpeed) + " BAUD,n,8,1") << "0";
  out << user.first << user.rest << kFixedCity << DorinfoGraphics(f.termType, variant);
  // Level 10 is written as 32000; other levels stay as they are, 9 as "9".
  out << static_cast<std::uint32_t>(f.level == kSysopLevel ? kDoorSysopSecurity : f.level);
  // Whole minutes, rounded down: 779 seconds give 12.
  out << f.secondsLeft / 60;
  return out.Take();
}

std::string DoorSysText(const DoorFacts& f) {
  // Either flag is enough, but the character set must be 1 as well.
  const bool graphics = (f.termFlags & (common::kTermColours | common::kTermAttributes)) != 0 &&
                        f.charset == kIbmCharset;
  Lines out;
  out << ("COM" + std::to_string(f.linePort) + ":") << f.lineSpeed << "8" << "1" << "N" << YesNo(f.localEcho);
  out << "Y" << "Y" << "Y" << NameBeforeNote(f.userName) << kFixedCity << f.phone << "" << "";
  out << f.level << f.loginCount << "01/01/92" << f.secondsLeft << f.secondsLeft / 60;
  // A negative height becomes 0, since the cast to unsigned would make it a huge number.
  out << (graphics ? "GR" : "NG") << static_cast<std::uint32_t>(f.screenHeight < 0 ? 0 : f.screenHeight);
  out << YesNo(f.expert) << "A" << "A" << "01/01/99" << f.userNumber << "Z" << "0" << "0" << "0" << "0";
  return out.Take();
}

std::array<std::byte, kBoardDoorSize> BoardDoorRecord(const DoorFacts& f) {
  std::array<std::byte, kBoardDoorSize> r{};
  const std::span<std::byte> b(r);
  // Each fact has its own bit: echo and extraSafety without the lock give 0x01 | 0x04 = 0x05.
  const std::uint16_t flags = static_cast<std::uint16_t>((f.localEcho ? 0x01 : 0) | (f.keyboardLocked ? 0x02 : 0) |
                                                         (f.extraSafety ? 0x04 : 0));
  platform::PutU16(b, 0, 1);
  // Keeps the low 16 bits: 38400 fits, while 115200 would be stored as 49664.
  platform::PutU16(b, 2, static_cast<std::uint16_t>(f.lineSpeed));
  platform::PutU32(b, 4, f.programStamp);
  platform::PutU16(b, 8, flags);
  platform::PutU8(b, 10, f.termType);
  platform::PutU8(b, 11, f.screenLines);
  platform::PutU8(b, 12, f.charset);
  platform::PutU8(b, 13, f.termFlags);
  platform::PutU16(b, 14, f.userNumber);
  platform::PutU16(b, 16, static_cast<std::uint16_t>(f.secondsLeft / 60));
  platform::PutU8(b, 18, static_cast<std::uint8_t>(f.linePort & 0xFF));
  platform::PutU8(b, 19, f.flowControl);
  platform::PutU8(b, 20, f.level);
  platform::PutString(b, 21, 36, f.userName);
  // The two name fields meet without a gap: 21 + 36 = 57, and 57 + 36 = 93, the size of the
  // record.
  platform::PutString(b, 57, 36, f.realName);
  return r;
}

}  // namespace kvix::external
