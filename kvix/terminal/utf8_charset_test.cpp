// The "UTF-8" character set on its own: internal CP437 text made UTF-8 for
// the line, and UTF-8 keys decoded back, broken sequences included. The
// expected UTF-8 is written as this file's own UTF-8 text.
#include "kvix/terminal/utf8_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/cp437_literal.h"

namespace kvix::terminal {
namespace {

using namespace platform::cp437_literals;

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(Utf8CharsetTest, InternalTextGoesOutAsUtf8) {
  struct Case {
    const char* internal;
    std::string utf8;
  };
  const Case cases[] = {
      {"Du är nu medlem i det obligatoriska mötet Allmänt"_cp437,
       "Du är nu medlem i det obligatoriska mötet Allmänt"},
      {"ÅÄÖåäö éÉüÜ"_cp437, "ÅÄÖåäö éÉüÜ"},
      {"┌──┐│╔═╗░▒▓█"_cp437, "┌──┐│╔═╗░▒▓█"},
      {"\x1b[1;33mtext\r\n", "\x1b[1;33mtext\r\n"},  // controls and escapes as they are
  };
  for (const Case& c : cases) {
    std::string out;
    AppendAsUtf8(Bytes(c.internal), out);
    EXPECT_EQ(out, c.utf8) << c.utf8;
  }
}

TEST(Utf8CharsetTest, KeysAreDecodedAndBrokenSequencesNeverBlock) {
  struct Case {
    const char* what;
    std::string received;
    std::string internal;  // the characters completed, in order
  };
  const Case cases[] = {
      {"Swedish letters", "gå nyheter", "gå nyheter"_cp437},
      {"box drawing", "╔═╗", "╔═╗"_cp437},
      {"a character CP437 lacks", "€ ok", "? ok"},
      {"a lead cut short by a letter", "\xC3" "a", "a"},
      {"a lead cut short by another lead", "\xE2\x94" "ä", "ä"_cp437},
      {"a continuation without its lead", "\xA4x", "?x"},
      {"an overlong form", "\xC0\xA4\xE0\x80\xA4", "???"},
      {"a surrogate", "\xED\xA0\x80", "?"},
      {"beyond Unicode", "\xF4\x90\x80\x80", "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Utf8Decoder decoder;
    std::string got;
    for (const char ch : c.received) {
      const int r = decoder.Feed(static_cast<std::uint8_t>(ch));
      if (r != Utf8Decoder::kPending) got.push_back(static_cast<char>(r));
    }
    EXPECT_EQ(got, c.internal);
    EXPECT_FALSE(decoder.Pending());
  }
}

}  // namespace
}  // namespace kvix::terminal
