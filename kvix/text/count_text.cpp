// kvix/text/count_text.cpp: a count with its noun: "inga", "en"/"ett", the
// number words two to ten, digits above.
#include "kvix/text/count_text.h"

#include "platform/console/cp437_literal.h"

namespace kvix::text {

using namespace platform::cp437_literals;

namespace {

constexpr const char* kNumberWords[11] = {"",     "",    "två"_cp437, "tre", "fyra", "fem",
                                          "sex",  "sju", "åtta"_cp437, "nio", "tio"};

}  // namespace

std::string CountText(std::uint32_t count, const CountWords& words, bool commonGender) {
  if (count == 0) return std::string("inga ") + words.plural;
  if (count == 1) return std::string(commonGender ? "en " : "ett ") + words.singular;
  if (count <= 10) return std::string(kNumberWords[count]) + " " + words.plural;
  return std::to_string(count) + " " + words.plural;
}

}  // namespace kvix::text
