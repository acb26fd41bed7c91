// common/rot_sum.cpp: the rotating sum over bytes and over text; both forms
// give the same sum for the same bytes.
#include "common/rot_sum.h"

namespace common {
namespace {

std::uint16_t Step(std::uint16_t sum, unsigned char byte) {
  const auto added = static_cast<std::uint16_t>(sum + byte);
  return static_cast<std::uint16_t>((added << 1) | (added >> 15));
}

}  // namespace

std::uint16_t RotSum(std::span<const std::byte> bytes) {
  std::uint16_t sum = 0;
  for (std::byte b : bytes) sum = Step(sum, static_cast<unsigned char>(b));
  return sum;
}

std::uint16_t RotSum(std::string_view text) {
  std::uint16_t sum = 0;
  for (char c : text) sum = Step(sum, static_cast<unsigned char>(c));
  return sum;
}

}  // namespace common
