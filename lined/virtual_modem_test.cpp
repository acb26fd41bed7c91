// The virtual modem's answers to the command lines front ends send.
#include "lined/virtual_modem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Action = lined::VirtualModem::Action;

struct Reply {
  std::string text;
  std::vector<Action> actions;
};

Reply Send(lined::VirtualModem& modem, std::string_view line) {
  Reply r;
  modem.Feed(std::as_bytes(std::span(line)), r.text, r.actions);
  return r;
}

TEST(VirtualModemTest, CommandLines) {
  struct Case {
    const char* in;
    const char* reply;  // echo included
    std::vector<Action> actions;
  };
  const Case cases[] = {
      {"AT\r", "AT\r\r\nOK\r\n", {}},
      {"at&f e1 v1 x4 m0 l0\r", "at&f e1 v1 x4 m0 l0\r\r\nOK\r\n", {}},
      {"ATQ\r", "ATQ\r\r\nOK\r\n", {}},  // a missing digit is 0: results stay on
      {"ATJ\r", "ATJ\r\r\nERROR\r\n", {}},
      {"ATS0=2S0?\r", "ATS0=2S0?\r\r\n002\r\n\r\nOK\r\n", {}},
      {"ATS99=1\r", "ATS99=1\r\r\nERROR\r\n", {}},
      {"ATH0\r", "ATH0\r\r\nOK\r\n", {Action::kHangUp}},
      {"ATA\r", "ATA\r", {Action::kAnswer}},
      {"ATDT555\r", "ATDT555\r", {Action::kDial}},
      {"hello\r", "hello\r", {}},            // not a command: ignored
      {"ATX\bZ\r", "ATX\bZ\r\r\nOK\r\n", {}}, // backspace edits the line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    lined::VirtualModem modem;
    const Reply r = Send(modem, c.in);
    EXPECT_EQ(r.text, c.reply);
    EXPECT_EQ(r.actions, c.actions);
  }
}

TEST(VirtualModemTest, EchoQuietNumericAndReset) {
  lined::VirtualModem modem;
  EXPECT_EQ(Send(modem, "ATE0\r").text, "ATE0\r\r\nOK\r\n");  // echoed before it takes effect
  EXPECT_EQ(Send(modem, "ATV0\r").text, "0\r");
  EXPECT_EQ(modem.Result("CONNECT 38400"), "1\r");
  EXPECT_EQ(Send(modem, "ATQ1\r").text, "");
  EXPECT_EQ(modem.Result("RING"), "");
  EXPECT_EQ(Send(modem, "ATZ\r").text, "\r\nOK\r\n");  // typed unechoed, answered after the reset
  EXPECT_EQ(modem.AutoAnswerRings(), 0);
}

TEST(VirtualModemTest, OverlongLineIsRefusedWhole) {
  lined::VirtualModem modem;
  std::string line = "AT" + std::string(lined::VirtualModem::kMaxLine + 10, 'X') + "\r";
  Send(modem, "ATE0\r");
  EXPECT_EQ(Send(modem, line).text, "\r\nERROR\r\n");
  EXPECT_EQ(Send(modem, "AT\r").text, "\r\nOK\r\n");  // the next line starts clean
}

}  // namespace
