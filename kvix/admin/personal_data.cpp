// kvix/admin/personal_data.cpp: the personal data dialogue and the
// birthday as typed (YYMMDD, blanks allowed between the parts); the record
// changes in memory only.
#include "kvix/admin/personal_data.h"

#include <string>

#include "kvix/parser/line_editor.h"
#include "kvix/text/format.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"

namespace kvix::admin {

using namespace platform::cp437_literals;

namespace {

namespace term = kvix::terminal;

// The dialogue edits the fields of the record in place, one line at a time, each starting from its
// present value. The birthday takes a detour through text: it is formatted for editing, parsed
// again by ReadBirthday and stored only if all three parts were found.
constexpr std::size_t kAddressLength = 35;
constexpr std::size_t kPhoneLength = 20;
constexpr std::size_t kBirthdayLength = 6;

// The result tells whether the field holds text after editing, which decides if the next address
// line is asked.
bool AskLine(std::string& field, std::size_t maximum, std::string_view prompt) {
  parser::Getln(field, maximum, "pr", {prompt});
  return !field.empty();
}

std::string BirthdayText(const std::array<std::uint8_t, 3>& b) {
  // A year of 0 stands for no birthday, so the question starts with an empty line.
  if (b[0] == 0) return {};
  return text::Format("%02d%02d%02d", b[0], b[1], b[2]);
}

}  // namespace

std::optional<std::array<std::uint8_t, 3>> ReadBirthday(std::string_view text) {
  std::array<std::uint8_t, 3> out{};
  std::size_t i = 0;
  for (std::uint8_t& part : out) {
    while (i < text.size() && text[i] == ' ') ++i;
    int value = 0, digits = 0;
    // Takes at most two digits for each part, so blanks are needed only after a single digit: "7 4
    // 12" reads 7, 4, 12, and "991224" reads 99, 12, 24.
    while (i < text.size() && digits < 2 && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + (text[i++] - '0');
      ++digits;
    }
    // A part without digits fails the whole text: "9912" gives 99 and 12, then finds nothing for
    // the day.
    if (digits == 0) return std::nullopt;
    part = static_cast<std::uint8_t>(value);
  }
  return out;
}

bool AskBirthday(std::array<std::uint8_t, 3>& birthday, std::string_view introduction) {
  std::string reply = BirthdayText(birthday);
  term::OutStr(introduction);
  parser::Getln(reply, kBirthdayLength, "pr", {std::string_view("Födelsedatum : "_cp437)});
  if (reply.empty()) return true;
  if (const auto read = ReadBirthday(reply)) {
    birthday = *read;
    return true;
  }
  term::OutErrPrintf("Felaktigt födelsedatum.\n"_cp437);
  birthday = {0, 0, 0};
  return false;
}

void EditPersonalData(common::User& user, bool withBirthday) {
  common::UserRecord& r = user.record;
  // The first empty line ends the address and clears the lines after it, so no old line is left
  // behind a gap.
  if (!AskLine(r.Address1, kAddressLength, "Adress (1/3) : ")) {
    r.Address2.clear();
    r.Address3.clear();
  } else if (!AskLine(r.Address2, kAddressLength, "Adress (2/3) : ")) {
    r.Address3.clear();
  } else {
    AskLine(r.Address3, kAddressLength, "Adress (3/3) : ");
  }
  term::OutNewline();
  AskLine(r.Phone, kPhoneLength, "Telefon      : ");
  // The result is not used: a bad birthday has been reported and cleared by then, and the dialogue
  // ends as usual.
  if (withBirthday) AskBirthday(r.Birthday, "\nAnge födelsedatum med ÅÅMMDD.\n\n"_cp437);
  user.UserDirty |= common::kUserChanged;
}

}  // namespace kvix::admin
