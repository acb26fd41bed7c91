// toss/find_user.cpp: the three passes of the recipient lookup; see
// find_user.h for the order and the rule for prefixes.
#include "toss/find_user.h"

namespace toss {
namespace {

// The letters a Swedish name may carry and a foreign writer leaves plain
// (CP437: å 86h, ä 84h, ö 94h, é 82h, ü 81h).
char Folded(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x86:
    case 0x84: return 'a';
    case 0x94: return 'o';
    case 0x82: return 'e';
    case 0x81: return 'u';
    default: return c;
  }
}

std::string FoldedName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = Folded(c);
  return out;
}

enum class Match { kNone, kOne, kMany };

// Users 1..: equal wins, else a single name beginning with the recipient.
std::pair<Match, std::uint16_t> MatchUsers(std::string_view recipient,
                                           std::span<const std::string> names, bool fold) {
  int prefixMatches = 0;
  std::uint16_t prefixUser = 0;
  for (std::size_t u = 1; u < names.size(); ++u) {
    const std::string& stored = names[u];
    if (stored.empty() || stored.front() == '(') continue;
    const std::string name = fold ? FoldedName(stored) : stored;
    if (name == recipient) return {Match::kOne, static_cast<std::uint16_t>(u)};
    if (name.compare(0, recipient.size(), recipient) != 0) continue;
    if (++prefixMatches == 1) prefixUser = static_cast<std::uint16_t>(u);
  }
  if (prefixMatches == 1) return {Match::kOne, prefixUser};
  return {prefixMatches > 1 ? Match::kMany : Match::kNone, 0};
}

}  // namespace

std::optional<std::uint16_t> FindUser(std::string_view recipient,
                                      std::span<const std::string> lowerNames,
                                      std::span<const Alias> aliases,
                                      const std::array<std::uint8_t, 256>& lowerTable) {
  std::string lower(recipient);
  for (char& c : lower) c = static_cast<char>(lowerTable[static_cast<unsigned char>(c)]);
  while (!lower.empty() && lower.back() == ' ') lower.pop_back();
  if (lower.empty()) return std::nullopt;
  if (const auto [m, user] = MatchUsers(lower, lowerNames, false); m == Match::kOne) return user;
  for (const Alias& a : aliases)
    if (a.name == lower) return a.user;
  if (const auto [m, user] = MatchUsers(lower, lowerNames, true); m == Match::kOne) return user;
  return std::nullopt;
}

}  // namespace toss
