// The telnet decoder on the byte sequences clients really send, split anywhere.
#include "lined/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string B(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// Feeds `in` one byte at a time, so every split point is exercised.
lined::TelnetInput FeedBytewise(const std::string& in) {
  lined::TelnetDecoder decoder;
  lined::TelnetInput out;
  for (char c : in) decoder.Feed(std::as_bytes(std::span(&c, 1)), out);
  return out;
}

TEST(TelnetCodecTest, DataFolding) {
  struct Case {
    std::string in, data;
  };
  const Case cases[] = {
      {"a\r\nb", "a\rb"},
      {B({'a', '\r', 0, 'b'}), "a\rb"},
      {"\r\r\n", "\r\r"},
      {B({0xFF, 0xFF, '\r', 0xFF, 0xFF}), B({0xFF, '\r', 0xFF})},
      {"\n\r", "\n\r"},
      {B({0xFF, 0xF4}), "\x03"},                        // interrupt process = Ctrl-C
      {B({0xFF, 0xF1, 'x'}), "x"},                      // NOP
      {B({0xFF, 0xFA, 0x1F, 1, 2, 0xFF, 'q', 'x'}), "x"}, // broken subnegotiation ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(FeedBytewise(c.in).data, c.data);
  }
}

TEST(TelnetCodecTest, WindowSizeAndTerminalType) {
  const auto out = FeedBytewise(B({0xFF, 0xFA, 0x1F, 0x00, 0xFF, 0xFF, 0x00, 0x19, 0xFF, 0xF0}) +
                                B({0xFF, 0xFA, 0x18, 0x00}) + "xterm\x1b" + B({0xFF, 0xF0}));
  ASSERT_TRUE(out.window.has_value());
  EXPECT_EQ(out.window->first, 255);  // a doubled IAC inside the subnegotiation
  EXPECT_EQ(out.window->second, 25);
  EXPECT_EQ(out.terminalType, "xterm");  // the escape is not printable
  EXPECT_TRUE(out.data.empty());
}

TEST(TelnetCodecTest, NegotiationIsAnsweredOncePerChange) {
  struct Case {
    std::string in, reply;
  };
  const Case cases[] = {
      {B({0xFF, 0xFD, 0x01}), ""},                                    // DO ECHO: offered already
      {B({0xFF, 0xFD, 0x05, 0xFF, 0xFD, 0x05}), B({0xFF, 0xFC, 0x05})}, // DO STATUS twice: one WONT
      {B({0xFF, 0xFB, 0x18}), B({0xFF, 0xFA, 0x18, 0x01, 0xFF, 0xF0})}, // WILL TTYPE: ask for it
      {B({0xFF, 0xFB, 0x27, 0xFF, 0xFB, 0x27}), B({0xFF, 0xFE, 0x27})}, // WILL NEW-ENVIRON: one DONT
      {B({0xFF, 0xFE, 0x01, 0xFF, 0xFE, 0x01}), B({0xFF, 0xFC, 0x01})}, // DONT ECHO twice: one WONT
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(FeedBytewise(c.in).reply, c.reply);
  }
}

TEST(TelnetCodecTest, OversizedSubnegotiationIsDroppedAndDataResumes) {
  std::string in = B({0xFF, 0xFA, 0x18, 0x00});
  in += std::string(lined::TelnetDecoder::kMaxSub + 100, 'z');
  const auto out = FeedBytewise(in + "ok");
  EXPECT_FALSE(out.terminalType.has_value());
  EXPECT_EQ(out.data.substr(out.data.size() - 2), "ok");
  EXPECT_LT(out.data.size(), 200u);
}

TEST(TelnetCodecTest, EscapingDoublesIacOnly) {
  std::string out;
  const std::string in = B({0x00, 0xFF, 0x0D, 0xFF, 0xFF});
  lined::AppendEscaped(out, std::as_bytes(std::span(in)));
  EXPECT_EQ(out, B({0x00, 0xFF, 0xFF, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF}));
}

}  // namespace
