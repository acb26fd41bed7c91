// common/charset_tables.cpp: default contents and file access of "ulcase.dat"
// and "outtab.dat" (layouts in the header).
#include "common/charset_tables.h"

#include <cstdio>
#include <memory>
#include <system_error>

#include "platform/file/byte_order.h"

namespace common {
namespace {

// CP437 letter pairs beyond A-Z: upper form, lower form.
struct CasePair {
  std::uint8_t upper;
  std::uint8_t lower;
};
constexpr CasePair kCp437Pairs[] = {
    {0x8F, 0x86},  // Å å
    {0x8E, 0x84},  // Ä ä
    {0x99, 0x94},  // Ö ö
    {0x90, 0x82},  // É é
    {0x9A, 0x81},  // Ü ü
    {0x80, 0x87},  // Ç ç
    {0x92, 0x91},  // Æ æ
    {0xA5, 0xA4},  // Ñ ñ
};

// What each CP437 character 80h-FFh becomes on a Swedish 7-bit terminal.
// The ten Swedish letters take the national-variant codes; every other
// character avoids those codes ("!" rather than "|" for vertical lines),
// because there they would show as Swedish letters.
constexpr std::uint8_t kSevenBitBlock[128] = {
    'C', '~', '`', 'a', '{', 'a', '}', 'c', 'e', 'e', 'e', 'i', 'i', 'i', '[', ']',   // 80h
    '@', 'a', 'A', 'o', '|', 'o', 'u', 'u', 'y', '\\', '^', 'c', 'L', 'Y', 'P', 'f',  // 90h
    'a', 'i', 'o', 'u', 'n', 'N', 'a', 'o', '?', '-', '-', '?', '?', '!', '<', '>',   // A0h
    '#', '#', '#', '!', '+', '+', '+', '+', '+', '+', '!', '+', '+', '+', '+', '+',   // B0h
    '+', '+', '+', '+', '-', '+', '+', '+', '+', '+', '+', '+', '+', '=', '+', '+',   // C0h
    '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '+', '#', '#', '#', '#', '#',   // D0h
    'a', 's', 'G', 'p', 'S', 's', 'u', 't', 'F', 'T', 'O', 'd', '8', 'f', 'e', 'n',   // E0h
    '=', '+', '>', '<', '!', '!', '/', '=', 'o', '.', '.', 'v', 'n', '2', '#', ' ',   // F0h
};

// What each CP437 character 80h-FFh becomes in ISO 8859-1: its own code
// where Latin-1 has the character, a look-alike otherwise.
constexpr std::uint8_t kIsoLatinBlock[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 80h
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 'P',  'f',   // 90h
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, '-',  0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // A0h
    '#',  '#',  '#',  '|',  '+',  '+',  '+',  '+',  '+',  '+',  '|',  '+',  '+',  '+',  '+',  '+',   // B0h
    '+',  '+',  '+',  '+',  '-',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '=',  '+',  '+',   // C0h
    '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '+',  '#',  '#',  '#',  '#',  '#',   // D0h
    'a',  0xDF, 'G',  'p',  'S',  's',  0xB5, 't',  'F',  'T',  'O',  'd',  '8',  'f',  'e',  'n',   // E0h
    '=',  0xB1, '>',  '<',  '|',  '|',  0xF7, '~',  0xB0, 0xB7, 0xB7, 'v',  'n',  0xB2, '#',  0xA0,  // F0h
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Reads up to `out.size()` bytes from `at`; returns how many were there, or
// nullopt when the file does not open.
std::optional<std::size_t> ReadAt(const std::filesystem::path& path, long at,
                                  std::span<std::uint8_t> out) {
  FileHandle f{std::fopen(path.c_str(), "rb")};
  if (!f) return std::nullopt;
  if (std::fseek(f.get(), at, SEEK_SET) != 0) return std::size_t{0};
  return std::fread(out.data(), 1, out.size(), f.get());
}

bool WriteReplacing(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::path temp = path;
  temp += ".new";
  {
    FileHandle f{std::fopen(temp.c_str(), "wb")};
    if (!f) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return false;
    if (std::fflush(f.get()) != 0) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}

}  // namespace

CaseTables DefaultCaseTables() {
  CaseTables t;
  for (unsigned c = 0; c < 256; ++c) {
    t.UpperTable[c] = static_cast<std::uint8_t>(c);
    t.LowerTable[c] = static_cast<std::uint8_t>(c);
  }
  for (unsigned c = 'a'; c <= 'z'; ++c) {
    t.UpperTable[c] = static_cast<std::uint8_t>(c - 'a' + 'A');
    t.LowerTable[c - 'a' + 'A'] = static_cast<std::uint8_t>(c);
  }
  for (const CasePair& p : kCp437Pairs) {
    t.UpperTable[p.lower] = p.upper;
    t.LowerTable[p.upper] = p.lower;
  }
  return t;
}

std::array<std::uint8_t, kOutTabFileSize> DefaultOutTab() {
  std::array<std::uint8_t, kOutTabFileSize> file{};
  for (std::size_t k = 0; k < kOutTabBlockSize; ++k) {
    file[k] = kSevenBitBlock[k];
    file[kOutTabBlockSize + k] = kIsoLatinBlock[k];
  }
  return file;
}

std::array<std::byte, kCaseFileSize> EncodeCaseTables(const CaseTables& tables) {
  std::array<std::byte, kCaseFileSize> bytes{};
  for (std::size_t c = 0; c < 256; ++c) {
    platform::PutU8(bytes, c, tables.UpperTable[c]);
    platform::PutU8(bytes, 256 + c, tables.LowerTable[c]);
  }
  return bytes;
}

std::optional<CaseTables> DecodeCaseTables(std::span<const std::byte> bytes) {
  if (bytes.size() < kCaseFileSize) return std::nullopt;
  CaseTables t;
  for (std::size_t c = 0; c < 256; ++c) {
    t.UpperTable[c] = platform::GetU8(bytes, c);
    t.LowerTable[c] = platform::GetU8(bytes, 256 + c);
  }
  return t;
}

std::optional<CaseTables> ReadCaseTables(const std::filesystem::path& path) {
  std::array<std::uint8_t, kCaseFileSize> raw{};
  const auto got = ReadAt(path, 0, raw);
  if (!got || *got < kCaseFileSize) return std::nullopt;
  return DecodeCaseTables(std::as_bytes(std::span(raw)));
}

std::optional<std::vector<std::uint8_t>> ReadOutTabBlock(const std::filesystem::path& path,
                                                         OutTabBlock block) {
  std::vector<std::uint8_t> bytes(kOutTabBlockSize);
  const long at = block == OutTabBlock::kIsoLatin ? static_cast<long>(kOutTabBlockSize) : 0;
  const auto got = ReadAt(path, at, bytes);
  if (!got) return std::nullopt;
  bytes.resize(*got);
  return bytes;
}

bool WriteDefaultCaseFile(const std::filesystem::path& path) {
  const auto bytes = EncodeCaseTables(DefaultCaseTables());
  std::array<std::uint8_t, kCaseFileSize> raw{};
  for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = platform::GetU8(bytes, i);
  return WriteReplacing(path, raw);
}

bool WriteDefaultOutTabFile(const std::filesystem::path& path) {
  return WriteReplacing(path, DefaultOutTab());
}

}  // namespace common
