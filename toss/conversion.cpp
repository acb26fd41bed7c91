// toss/conversion.cpp: the character-set tables of the tosser, inbound
// (SetConversion's modes) and outbound ("outtab.dat"), and applying them.
#include "toss/conversion.h"

#include <bit>
#include <cstring>

namespace toss {
namespace {

constexpr std::uint8_t kInvertedQuestion = 0xA8;

struct Pair {
  std::uint8_t from, to;
};

constexpr Pair kIsoLatin[] = {{0xE5, 0x86}, {0xE4, 0x84}, {0xF6, 0x94}, {0xC5, 0x8F},
                              {0xC4, 0x8E}, {0xD6, 0x99}, {0xFC, 0x81}, {0xDC, 0x9A},
                              {0xE9, 0x82}, {0xC9, 0x90}};
constexpr Pair kSwedish7[] = {{0x7D, 0x86}, {0x7B, 0x84}, {0x7C, 0x94}, {0x5D, 0x8F},
                              {0x5B, 0x8E}, {0x5C, 0x99}, {0x7E, 0x81}, {0x5E, 0x9A},
                              {0x60, 0x82}, {0x40, 0x90}};

struct CharsetName {
  std::string_view name;
  std::size_t compared;
  int mode;
};

constexpr CharsetName kCharsets[] = {
    {"SWEDISH", 7, 0}, {"IBMPC", 5, 1},   {"IBM", 4, 1},     {"PC-8", 4, 1}, {"CP437", 5, 1},
    {"ASCII", 5, 0},   {"ISO-11", 6, 0},  {"LATIN-1", 7, 2}, {"ATARI", 5, 1},
};

}  // namespace

ByteTable BuildInboundTable(int mode, bool sevenBit) {
  ByteTable t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = static_cast<std::uint8_t>(c);
  for (unsigned c = 2; c < 32; ++c)
    if (c != '\r') t[c] = kInvertedQuestion;
  t[127] = kInvertedQuestion;
  t[255] = kInvertedQuestion;
  if (mode == 1) return t;
  for (Pair p : kIsoLatin) t[p.from] = p.to;
  if (mode == 0 && sevenBit)
    for (Pair p : kSwedish7) t[p.from] = p.to;
  return t;
}

std::optional<int> CharsetMode(std::string_view word) {
  for (const CharsetName& c : kCharsets) {
    // The name with its NUL is compared over the entry's length, so "IBM"
    // (length 4) matches only the whole word.
    bool match = true;
    for (std::size_t i = 0; i < c.compared && match; ++i) {
      const char want = i < c.name.size() ? c.name[i] : '\0';
      const char have = i < word.size() ? word[i] : '\0';
      match = want == have;
    }
    if (match) return c.mode;
  }
  return std::nullopt;
}

InboundConverter::InboundConverter()
    : names_(BuildInboundTable(0, true)), current_(names_), mode_(0), sevenBit_(true) {}

void InboundConverter::SetConversion(int mode, bool sevenBit) {
  if (mode == mode_ && sevenBit == sevenBit_) return;
  mode_ = mode;
  sevenBit_ = sevenBit;
  current_ = (mode == 0 && sevenBit) ? names_ : BuildInboundTable(mode, sevenBit);
}

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHigh = 0x8080808080808080u;

// Which words of eight bytes ConvertRun may pass over unchanged.
enum class PlainWords {
  kNone,       // the table changes letters or digits: every byte is converted
  kAscii,      // every printable ASCII byte stays
  kIso646Core  // the printable ASCII bytes stay but @ [ \ ] ^ ` { | } ~,
               // the places national seven-bit sets give their letters
};

// The masks below have the high bit of a byte set exactly where that byte
// is of the kind named, for any word: each sum is taken over the low seven
// bits of every byte, so none can carry into the next byte.
constexpr std::uint64_t kLow7 = ~kHigh;

// Bytes below 20h or from 7Fh on: whatever is not printable ASCII.
std::uint64_t NotPrintable(std::uint64_t w) {
  const std::uint64_t below20 = ~(((w & kLow7) + 0x60 * kOnes) | w) & kHigh;
  const std::uint64_t from7F = (w | ((w & kLow7) + kOnes)) & kHigh;
  return below20 | from7F;
}

std::uint64_t ZeroBytes(std::uint64_t v) { return ~(((v & kLow7) + kLow7) | v) & kHigh; }

// Bytes that are @ [ \ ] ^ ` { | } ~ (exact among printable bytes; the
// others may be marked too, which NotPrintable marks anyway). With bit 5
// cleared these are 40h and 5Bh..5Eh.
std::uint64_t Iso646Variants(std::uint64_t w) {
  const std::uint64_t y = w & ~(0x20 * kOnes);
  const std::uint64_t at = ZeroBytes(y ^ (0x40 * kOnes));
  const std::uint64_t fromBracket = ((y & kLow7) + 0x25 * kOnes) & kHigh;  // >= 5Bh
  const std::uint64_t underscore = ZeroBytes(y ^ (0x5F * kOnes));
  return at | (fromBracket & ~underscore);
}

bool IsIso646Variant(unsigned c) {
  return c == 0x40 || c == 0x60 || (c >= 0x5B && c <= 0x5E) || (c >= 0x7B && c <= 0x7E);
}

PlainWords PlainWordsOf(const ByteTable& table) {
  bool all = true;
  for (unsigned c = 0x20; c < 0x7F; ++c) {
    if (table[c] == c) continue;
    if (!IsIso646Variant(c)) return PlainWords::kNone;
    all = false;
  }
  return all ? PlainWords::kAscii : PlainWords::kIso646Core;
}

// The bytes of the word the table may change: every other byte is one it
// maps to itself.
std::uint64_t MayChange(std::uint64_t w, PlainWords plain) {
  const std::uint64_t marked = NotPrintable(w);
  return plain == PlainWords::kAscii ? marked : marked | Iso646Variants(w);
}

// Converts [p, end), which holds no SOH. A word at a time, only the bytes
// the table may change are looked up (the byte of a mark is its bit
// number / 8, the word read little-endian); elsewhere byte by byte.
void ConvertRun(unsigned char* p, unsigned char* const end, const ByteTable& keep,
                PlainWords plain) {
  if (plain != PlainWords::kNone && std::endian::native == std::endian::little) {
    for (; end - p >= 8; p += 8) {
      std::uint64_t w;
      std::memcpy(&w, p, sizeof w);
      for (std::uint64_t m = MayChange(w, plain); m != 0; m &= m - 1) {
        unsigned char& c = p[std::countr_zero(m) / 8];
        c = keep[c];
      }
    }
  }
  for (; p < end; ++p) *p = keep[*p];
}

// A table made ready for bodies: CR and SOH kept as they are, and which
// words may be passed over. The tosser converts every message with one of
// a few tables, so the last one is kept rather than prepared per message.
struct BodyTable {
  ByteTable from{};
  ByteTable keep{};
  PlainWords plain = PlainWords::kNone;
  bool ready = false;
};

const BodyTable& PrepareBodyTable(const ByteTable& table) {
  static BodyTable last;
  if (last.ready && last.from == table) return last;
  last.from = table;
  last.keep = table;
  last.keep['\r'] = '\r';
  last.keep[0x01] = 0x01;
  last.plain = PlainWordsOf(last.keep);
  last.ready = true;
  return last;
}

}  // namespace

void ConvertBody(std::string& body, const ByteTable& table) {
  // A copy of the prepared table on the stack: stores into the body cannot
  // alias it, so the loops stay plain table walks.
  const BodyTable& prepared = PrepareBodyTable(table);
  const ByteTable keep = prepared.keep;
  const PlainWords plain = prepared.plain;
  auto* p = reinterpret_cast<unsigned char*>(body.data());
  auto* const end = p + body.size();
  while (p < end) {
    auto* soh = static_cast<unsigned char*>(std::memchr(p, 0x01, static_cast<std::size_t>(end - p)));
    ConvertRun(p, soh == nullptr ? end : soh, keep, plain);
    if (soh == nullptr) break;
    // From SOH to the end of the line: a kludge, never converted.
    auto* cr = static_cast<unsigned char*>(std::memchr(soh, '\r', static_cast<std::size_t>(end - soh)));
    if (cr == nullptr) break;
    p = cr + 1;
  }
}

void ConvertText(std::string& text, const ByteTable& table) {
  for (char& ch : text) ch = static_cast<char>(table[static_cast<unsigned char>(ch)]);
}

std::optional<ByteTable> BuildOutboundTable(int charset, std::span<const std::uint8_t> outTab) {
  if (charset < 0 || charset > 2) return std::nullopt;
  ByteTable t{};
  for (unsigned c = 0; c < 256; ++c) t[c] = static_cast<std::uint8_t>(c);
  t[127] = 0;
  if (charset == 1) return t;
  const std::size_t block = charset == 0 ? 0 : 128;
  for (std::size_t k = 0; k < 128 && block + k < outTab.size(); ++k)
    t[128 + k] = outTab[block + k];
  return t;
}

}  // namespace toss
