// StdMessage through the board's output: the text, its full stop and newline
// in the error colour, then back to the normal colour.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "kvix/terminal/process_output.h"
#include "kvix/text/std_message.h"
#include "kvix/text/test_cp437.h"

namespace kvix::text {
namespace {

// The sysop's console as the output sees it: which attribute each byte got.
class RecordingConsole : public kvix::terminal::ConsoleSink {
 public:
  void Put(std::span<const std::uint8_t> text) override {
    for (std::uint8_t c : text) cells += {static_cast<char>(c), static_cast<char>(attribute_)};
  }
  void SetAttribute(std::uint8_t attribute) override { attribute_ = attribute; }
  int Column() const override { return 1; }
  int Row() const override { return 1; }
  void MoveTo(int, int) override {}
  void ClearEol() override {}
  void ClearEos() override {}
  void ClearWindow() override {}
  bool IsColourDisplay() const override { return true; }
  void Sound(int, std::chrono::milliseconds) override {}

  // Byte pairs: character, attribute.
  std::string cells;

 private:
  std::uint8_t attribute_ = 0;
};

TEST(StdMessageOutputTest, ErrorColourThenNormal) {
  namespace term = kvix::terminal;
  RecordingConsole console;
  term::Output& out = term::ProcessOutput();
  std::array<std::uint8_t, 19> attrs{}, colours{};
  colours.fill(0x07);
  colours[3] = 0x0C;
  out.SetColourTables(attrs, colours);
  out.AttachConsole(&console);
  struct Case {
    int code;
    bool error;
    char attribute;
  };
  for (const Case& c : {Case{2, true, 0x0C}, Case{12, false, 0x07}}) {
    SCOPED_TRACE(c.code);
    console.cells.clear();
    StdMessage(c.code, c.error);
    std::string text, attributes;
    for (std::size_t i = 0; i + 1 < console.cells.size(); i += 2) {
      text += console.cells[i];
      attributes += console.cells[i + 1];
    }
    EXPECT_EQ(testing::Utf8(text), testing::Utf8(std::string(StdMessageText(c.code))) + ".\r\n");
    EXPECT_EQ(attributes.substr(0, 3), std::string(3, c.attribute));
    EXPECT_EQ(term::CurrentColour(), term::kSlotNormal);
  }
  out.AttachConsole(nullptr);
}

}  // namespace
}  // namespace kvix::text
