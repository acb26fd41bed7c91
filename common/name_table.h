// common/name_table.h: the names of all users and conferences, "dat/names.dat".
// 769 records of 36 bytes, record n at n * 36 (27684 bytes): 0 is the
// default user, 1-512 users (and their mailboxes), 513-768 conferences.
// Each record is a NUL-terminated name of at most 35 characters.
//
// Invariants between any two calls:
//  1. A name that is empty marks a free number; a name that begins with "("
//     marks a deleted user or conference: its number is never free again,
//     and every listing skips it (IsInUse is false for both).
//  2. The table in memory and the file agree after SetName: memory is
//     changed first, then the one 36-byte record is written.
//  3. Names are kept as stored, cut to 35 characters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common {

inline constexpr char kNamesFile[] = "dat/names.dat";
inline constexpr std::size_t kNameRecordSize = 36;
inline constexpr std::size_t kMaxNameLength = 35;
inline constexpr std::size_t kNameCount = 769;  // numbers 0-768
inline constexpr std::size_t kNameTableSize = kNameCount * kNameRecordSize;  // 27684
inline constexpr std::uint16_t kFirstConf = 513;
inline constexpr std::uint16_t kLastNumber = 768;

// The 36-byte record of one name (cut to 35 characters, NUL-padded).
std::array<std::byte, kNameRecordSize> EncodeNameRecord(std::string_view name);
std::string DecodeNameRecord(std::span<const std::byte> record);

// The name a deleted user or conference keeps: the old name cut to 33
// characters inside "(" and ")".
std::string ErasedName(std::string_view name);

class NameTable {
 public:
  // Every number free: the table of a fresh store.
  NameTable() = default;

  // kvix: the whole table, read with one checked Get; a missing or short
  // file ends the program with the store's fatal report.
  static NameTable Load();
  // toss: only numbers 0 to topConf are read ((topConf + 1) * 36 bytes); the
  // rest stay free.
  static NameTable LoadUpTo(std::uint16_t topConf);
  // From the bytes of a file (whole records only; a shorter span leaves the
  // remaining numbers free).
  static NameTable FromBytes(std::span<const std::byte> bytes);

  // The name of `number`; empty for a free number or one beyond 768 (numbers
  // read from lists on disk are not trusted to be in range).
  const std::string& Name(std::uint16_t number) const;
  bool IsFree(std::uint16_t number) const { return Name(number).empty(); }
  bool IsErased(std::uint16_t number) const;  // begins with "("
  bool IsInUse(std::uint16_t number) const { return !IsFree(number) && !IsErased(number); }

  // Changes the name in memory only (setup tools building a file, tests).
  void SetInMemory(std::uint16_t number, std::string_view name);
  // SetName: changes the name in memory, then Puts its record into
  // "dat/names.dat" (opened for writing; missing: fatal report).
  void SetName(std::uint16_t number, std::string_view name);

  // The whole table as stored: 27684 bytes.
  std::vector<std::byte> Encode() const;

 private:
  std::array<std::string, kNameCount> names_;
};

}  // namespace common
