// kvix/admin/personal_data.h: the personal data of a user record: three
// address lines, the telephone number and (when asked) the birthday.
// Changes the record in memory only and marks it changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/user.h"

namespace kvix::admin {

void EditPersonalData(common::User& user, bool withBirthday);

// The birthday question ("Födelsedatum : ", ÅÅMMDD). An empty reply leaves it;
// text that is not three two-digit numbers shows "Felaktigt födelsedatum."
// and clears it. Returns false for such bad text.
bool AskBirthday(std::array<std::uint8_t, 3>& birthday, std::string_view introduction);

// Three two-digit numbers (year, month, day) at the start of the text, not
// checked against a calendar ("991324" reads 99, 13, 24).
std::optional<std::array<std::uint8_t, 3>> ReadBirthday(std::string_view text);

}  // namespace kvix::admin
