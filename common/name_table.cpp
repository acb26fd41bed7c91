// common/name_table.cpp: the name table in memory and its records on disk.
// Memory changes first, then the one 36-byte record is written; a stored
// record without a NUL reads cut to 35 characters.
#include "common/name_table.h"

#include <algorithm>
#include <cassert>

#include "platform/file/byte_order.h"
#include "common/file_access.h"

namespace common {

std::array<std::byte, kNameRecordSize> EncodeNameRecord(std::string_view name) {
  std::array<std::byte, kNameRecordSize> record{};
  platform::PutString(record, 0, kNameRecordSize, name);
  return record;
}

std::string DecodeNameRecord(std::span<const std::byte> record) {
  assert(record.size() >= kNameRecordSize && "name record too short");
  // A record without a NUL is cut to 35 characters, as SetName would have.
  std::string name = platform::GetString(record, 0, kNameRecordSize);
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  return name;
}

// 33 kept characters and two parentheses make 35, which still leaves room for the NUL in a 36-byte
// record. A 35-character name therefore loses its last two.
std::string ErasedName(std::string_view name) {
  constexpr std::size_t kKept = kMaxNameLength - 2;  // room for the parentheses
  std::string erased = "(";
  erased += name.substr(0, kKept);
  erased += ")";
  return erased;
}

NameTable NameTable::FromBytes(std::span<const std::byte> bytes) {
  NameTable table;
  // The division drops a partial record at the end, so 80 bytes give 2 names; anything past record
  // 768 is ignored.
  const std::size_t records = std::min(bytes.size() / kNameRecordSize, kNameCount);
  for (std::size_t n = 0; n < records; ++n)
    table.names_[n] = DecodeNameRecord(bytes.subspan(n * kNameRecordSize, kNameRecordSize));
  return table;
}

NameTable NameTable::Load() { return LoadUpTo(kLastNumber); }

NameTable NameTable::LoadUpTo(std::uint16_t topConf) {
  // The range includes topConf, hence the + 1: 513 reads 514 records, or 18504 bytes. A number
  // above 768 is held to the 769 records of the table.
  const std::size_t records = std::min<std::size_t>(std::size_t{topConf} + 1, kNameCount);
  std::vector<std::byte> bytes(records * kNameRecordSize);
  File file = Open(kNamesFile, OpenMode::kReadOnly);
  Get(file, bytes, 0);
  Close(std::move(file));
  return FromBytes(bytes);
}

const std::string& NameTable::Name(std::uint16_t number) const {
  // Returning a reference needs an object that outlives the call, so numbers beyond the table
  // share this static empty string.
  static const std::string kNone;
  return number < kNameCount ? names_[number] : kNone;
}

bool NameTable::IsErased(std::uint16_t number) const {
  const std::string& name = Name(number);
  // The empty test must come first, because front() on an empty string is undefined.
  return !name.empty() && name.front() == '(';
}

void NameTable::SetInMemory(std::uint16_t number, std::string_view name) {
  // Unlike Name, writing demands a valid number from the caller.
  assert(number < kNameCount && "name number beyond the table");
  names_[number] = std::string(name.substr(0, kMaxNameLength));
}

void NameTable::SetName(std::uint16_t number, std::string_view name) {
  SetInMemory(number, name);
  File file = Open(kNamesFile, OpenMode::kWriteOnly);
  // Encodes the name just stored, not the argument, so the file receives the same 35-character cut
  // as memory.
  Put(file, EncodeNameRecord(names_[number]), number);
  Close(std::move(file));
}

std::vector<std::byte> NameTable::Encode() const {
  std::vector<std::byte> bytes(kNameTableSize, std::byte{0});
  for (std::size_t n = 0; n < kNameCount; ++n) {
    const auto record = EncodeNameRecord(names_[n]);
    // Each record lands at n * 36, so the first conference, 513, starts at byte 18468.
    std::copy(record.begin(), record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(n * kNameRecordSize));
  }
  return bytes;
}

}  // namespace common
