// kvix/fidonet/emsi_packets.cpp: the ICI fields in their fixed order, each
// decoded as it is copied; the ISI fields escaped as they are joined.
#include "kvix/fidonet/emsi_packets.h"

#include <array>
#include <cstdio>

#include "kvix/text/text_case.h"

namespace kvix::fidonet {
namespace {

// The caller's packet is read by one cursor that passes through thirteen brace-enclosed fields in
// order, each decoded, filtered and cut to its limit on the way into the user record. The first
// broken field ends the reading, and the record then goes back with the earlier fields filled but
// not marked complete. In the other direction, the server's texts are escaped one by one and
// joined between braces.
constexpr std::size_t kNameKept = 35;
constexpr std::size_t kShownKept = 35;
constexpr std::size_t kTelephoneKept = 20;
constexpr std::size_t kPasswordKept = 8;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One field at `at`; false (destination emptied) when it is not a whole field.
bool ReadIciField(std::string_view data, std::size_t& at, std::size_t maximum, const IciTranslate& translate,
                  std::string& out) {
  // Emptied at the start and filled only at the end, so a broken field never leaves half a value.
  out.clear();
  if (at >= data.size() || data[at] != '{') return false;
  ++at;
  while (at < data.size() && data[at] == ' ') ++at;
  std::string kept;
  while (true) {
    if (at >= data.size()) return false;
    char c = data[at];
    if (c == '}') {
      if (at + 1 < data.size() && data[at + 1] == '}') {
        // A doubled brace is data: c stays "}" and both characters are passed over. A single one
        // ends the field.
        at += 2;
      } else {
        ++at;
        break;
      }
    } else if (c == '{') {
      if (at + 1 < data.size() && data[at + 1] == '{') {
        at += 2;
      } else {
        return false;
      }
    } else if (c == '\\') {
      if (at + 1 < data.size() && data[at + 1] == '\\') {
        at += 2;
      } else if (at + 2 < data.size() && HexDigit(data[at + 1]) >= 0 && HexDigit(data[at + 2]) >= 0) {
        // A decoded byte goes straight to the kept text, so "\7D" (7 * 16 + 13 = 125) gives a "}"
        // that does not end the field.
        c = static_cast<char>(HexDigit(data[at + 1]) * 16 + HexDigit(data[at + 2]));
        at += 3;
      } else {
        // A backslash that starts no valid escape is kept as an ordinary character.
        ++at;
      }
    } else {
      ++at;
    }
    // Characters beyond the maximum are still read, because the cursor must reach the closing
    // brace for the next field. A maximum of 0 thus skips a field, and bytes dropped by the
    // translation use up no room.
    if (kept.size() < maximum) {
      const std::uint8_t t = translate ? translate(static_cast<std::uint8_t>(c)) : static_cast<std::uint8_t>(c);
      if (t != 0) kept.push_back(static_cast<char>(t));
    }
  }
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  out = std::move(kept);
  return true;
}

}  // namespace

IemsiUser ParseIci(std::string_view data, const IciTranslate& translate, const IciReport& report) {
  const auto say = [&](const std::string& text) {
    if (report) report(text);
  };
  IemsiUser user;
  std::string skipped, shown;
  struct Field {
    std::string* into;
    std::size_t kept;
    const char* label;  // shown on the console; nullptr: not shown
  };
  // The order is that of the packet, so fields of no interest need their entry too. The password
  // has no label, which keeps it off the console.
  const std::array<Field, 13> fields = {{
      {&user.name, kNameKept, "  User    : "},
      {&user.alias, kNameKept, "Alias   : "},
      {&shown, kShownKept, "Location: "},
      {&skipped, 0, nullptr},
      {&user.telephone, kTelephoneKept, "Tel #   : "},
      {&user.password, kPasswordKept, nullptr},
      {&skipped, 0, nullptr},
      {&skipped, 0, nullptr},
      {&skipped, 0, nullptr},
      {&skipped, 0, nullptr},
      {&skipped, 0, nullptr},
      {&shown, kShownKept, "Software: "},
      {&skipped, 0, nullptr},
  }};
  std::size_t at = 0;
  for (const Field& f : fields) {
    if (f.label) say(f.label);
    if (!ReadIciField(data, at, f.kept, translate, *f.into)) {
      say("Error in user info\r\n");
      return user;
    }
    // The two blanks indent the next label; the first label brings its own.
    if (f.label) say(*f.into + "\r\n  ");
  }
  text::LowerString(user.password, user.password.size());
  say("User info OK\r\n");
  user.complete = true;
  return user;
}

std::string EscapeEmsiField(std::string_view value) {
  std::string out;
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '{' || ch == '}') {
      out += ch;
      out += ch;
    } else if (ch == '\\') {
      out += "\\\\";
    } else if (c < 32 || c > 126) {
      // Room for the backslash, two digits and the NUL. The unsigned c keeps bytes above 127 to
      // two digits: E4h becomes "\E4".
      char hex[4];
      std::snprintf(hex, sizeof hex, "\\%02X", static_cast<unsigned>(c));
      out += hex;
    } else {
      out += ch;
    }
  }
  return out;
}

std::string ServerInfo(std::string_view bbsName, std::string_view location, std::string_view sysop,
                       std::uint32_t now) {
  char time[16];
  std::snprintf(time, sizeof time, "%lx", static_cast<unsigned long>(now));
  return "{KVIX,0.90}{" + EscapeEmsiField(bbsName) + "}{" + EscapeEmsiField(location) + "}{" +
         EscapeEmsiField(sysop) + "}{" + time + "}{}{}{}";
}

}  // namespace kvix::fidonet
