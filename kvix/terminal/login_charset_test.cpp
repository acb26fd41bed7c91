// The login's character set from the setting and the reported terminal type.
#include "kvix/terminal/login_charset.h"

#include <gtest/gtest.h>

#include "kvix/terminal/char_tables.h"

namespace kvix::terminal {
namespace {

TEST(LoginCharsetTest, TheSettingOrTheTerminalTypeDecides) {
  using Setting = common::LoginCharset;
  // One row: the board's setting, the reported type and the expected set. An empty type stands for
  // a client that reported none.
  struct Case {
    Setting setting;
    const char* type;
    std::uint8_t set;
  };
  // Upper-case rows check the folding. "ANSI" beside "ANSI-BBS" and "linux-x" beside "LINUX" check
  // that whole names are not taken as prefixes. The last three rows pair a fixed setting with a
  // type that would give another set under "auto".
  const Case cases[] = {
      {Setting::kAuto, "XTERM-256COLOR", kCharsetUtf8}, {Setting::kAuto, "screen.xterm-256color", kCharsetUtf8},
      {Setting::kAuto, "tmux-256color", kCharsetUtf8},  {Setting::kAuto, "rxvt-unicode", kCharsetUtf8},
      {Setting::kAuto, "vte-256color", kCharsetUtf8},   {Setting::kAuto, "LINUX", kCharsetUtf8},
      {Setting::kAuto, "alacritty", kCharsetUtf8},      {Setting::kAuto, "kitty", kCharsetUtf8},
      {Setting::kAuto, "foot", kCharsetUtf8},           {Setting::kAuto, "SyncTERM", kCharsetIbm},
      {Setting::kAuto, "netrunner", kCharsetIbm},       {Setting::kAuto, "ANSI-BBS", kCharsetIbm},
      {Setting::kAuto, "ANSI", kCharsetAscii},          {Setting::kAuto, "VT100", kCharsetAscii},
      {Setting::kAuto, "linux-x", kCharsetAscii},       {Setting::kAuto, "", kCharsetAscii},
      {Setting::kAscii, "xterm", kCharsetAscii},        {Setting::kUtf8, "", kCharsetUtf8},
      {Setting::kUtf8, "syncterm", kCharsetUtf8},
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch, and the type in the message tells
  // which row failed.
  for (const Case& c : cases) EXPECT_EQ(terminal::LoginCharset(c.setting, c.type), c.set) << c.type;
}

}  // namespace
}  // namespace kvix::terminal
