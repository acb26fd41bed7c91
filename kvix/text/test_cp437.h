// kvix/text/test_cp437.h: lets tests spell expected board texts in UTF-8.
// The board holds texts in CP437; this turns the Swedish letters (and only
// those) into UTF-8 so an expectation reads "Brevlådan", not "Brevl\x86dan".
#pragma once

#include <string>
#include <string_view>

namespace kvix::text::testing {

inline std::string Utf8(std::string_view cp437) {
  std::string out;
  for (char ch : cp437) {
    switch (static_cast<unsigned char>(ch)) {
      case 0x86: out += "å"; break;
      case 0x84: out += "ä"; break;
      case 0x94: out += "ö"; break;
      case 0x8F: out += "Å"; break;
      case 0x8E: out += "Ä"; break;
      case 0x99: out += "Ö"; break;
      case 0x82: out += "é"; break;
      case 0x90: out += "É"; break;
      case 0x81: out += "ü"; break;
      case 0x9A: out += "Ü"; break;
      default: out += ch;
    }
  }
  return out;
}

}  // namespace kvix::text::testing
