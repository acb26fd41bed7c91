// kvix/text/count_text.cpp
#include "kvix/text/count_text.h"

namespace kvix::text {
namespace {

constexpr const char* kNumberWords[11] = {"",     "",    "tv\x86", "tre", "fyra", "fem",
                                          "sex",  "sju", "\x86tta", "nio", "tio"};

}  // namespace

std::string CountText(std::uint32_t count, const CountWords& words, bool commonGender) {
  if (count == 0) return std::string("inga ") + words.plural;
  if (count == 1) return std::string(commonGender ? "en " : "ett ") + words.singular;
  if (count <= 10) return std::string(kNumberWords[count]) + " " + words.plural;
  return std::to_string(count) + " " + words.plural;
}

}  // namespace kvix::text
