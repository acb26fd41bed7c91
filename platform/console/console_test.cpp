// The console on a real pseudo-terminal and without one: keys decoded, the
// screen shown as UTF-8, and the terminal given back as it was on every way
// out, a hang-up and an ending signal included.
#include "platform/console/console.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/console/bios_keys.h"
#include "platform/console/board_windows.h"
#include "platform/console/cp437_literal.h"

namespace platform {
namespace {

TEST(HeadlessConsoleTest, CellsAreKeptAndKeysNeverArrive) {
  ConsoleOptions options;
  options.headless = true;
  Console console(options);
  EXPECT_TRUE(console.headless());
  EXPECT_EQ(console.rows(), 25);
  EXPECT_EQ(console.keyboardFd(), -1);
  ASSERT_TRUE(StartBoardWindows(console.windows(), console.rows(), 0x07, 0x70));
  console.windows().PutString("hej");
  EXPECT_EQ(console.screen().At(0, 0).ch, 'h');
  EXPECT_EQ(console.screen().At(2, 0).ch, 'j');
  EXPECT_FALSE(console.KeyWaiting());
  EXPECT_EQ(console.ReadKey(0), std::nullopt);
  // With no terminal the wait runs in a poll() without descriptors, so this call lasts its 20 ms
  // before it gives up.
  EXPECT_EQ(console.ReadKey(20), std::nullopt);
  console.Bell();
  console.Sound(700);
  console.Sound(1500);  // still sounding: no second ring
  console.NoSound();
  console.Sound(10);    // below the speaker's range
  // One ring from Bell() and one from Sound(700). Sound(1500) finds the tone still on, and
  // Sound(10) is dropped even though NoSound() has ended the tone.
  EXPECT_EQ(console.bellsRung(), 2);
}

TEST(HeadlessConsoleTest, NoTerminalToOpenMeansHeadless) {
  ConsoleOptions options;
  options.terminalPath = "/dev/null";  // opens, but is no terminal
  Console console(options);
  EXPECT_TRUE(console.headless());
  options.terminalPath = "/nonexistent/tty";
  Console other(options);
  EXPECT_TRUE(other.headless());
}

// A console on the slave side of a pseudo-terminal; the test types and reads
// the picture on the master side, as a terminal emulator would.
class PtyConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    winsize size{};
    // 24 rows, not 25, so that a console which measured the terminal can be told from one that
    // fell back on the headless default.
    size.ws_row = 24;
    size.ws_col = 80;
    ASSERT_EQ(::openpty(&master_, &slave_, name_, nullptr, &size), 0);
    // Saved before a console touches the terminal; the tests compare the modes they find
    // afterwards with this copy.
    ASSERT_EQ(::tcgetattr(slave_, &original_), 0);
  }
  void TearDown() override {
    ::close(master_);
    ::close(slave_);
  }
  void Type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the console has drawn so far.
  std::string Drawn() {
    std::string out;
    char buffer[4096];
    // The zero timeout takes what has already arrived and never blocks. Reading also consumes it,
    // so each call returns only the output since the previous one, and a bare Drawn() discards
    // what a later check must not see.
    pollfd watch{master_, POLLIN, 0};
    while (::poll(&watch, 1, 0) > 0 && (watch.revents & POLLIN)) {
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }
  // The console opens the slave by name and so has its own descriptor. slave_ stays open in the
  // test, which can still ask for the terminal's modes after the console has closed its side.
  ConsoleOptions Options() const {
    ConsoleOptions options;
    options.terminalPath = name_;
    options.escapeTimeoutMs = 30;
    return options;
  }

  int master_ = -1, slave_ = -1;
  char name_[128] = {};
  termios original_{};
};

// The inner block ends the console's life before the last checks, so that they see the terminal as
// the destructor left it.
TEST_F(PtyConsoleTest, KeysAreDecodedAndTheTerminalIsGivenBack) {
  {
    Console console(Options());
    ASSERT_FALSE(console.headless());
    EXPECT_EQ(console.rows(), 24) << "the terminal's height";
    termios raw{};
    ASSERT_EQ(::tcgetattr(slave_, &raw), 0);
    EXPECT_FALSE(raw.c_lflag & ICANON);
    EXPECT_FALSE(raw.c_lflag & ECHO);
    EXPECT_FALSE(raw.c_lflag & ISIG) << "Ctrl-C must reach the program as a key";
    // This sequence switches a terminal to its alternate screen; the one ending in "l" switches
    // back.
    EXPECT_NE(Drawn().find("\x1b[?1049h"), std::string::npos);

    EXPECT_EQ(console.ReadKey(0), std::nullopt);
    // Four keys in one write, so the decoder must find the borders itself: ESC O P is F1, then a
    // plain "a", ESC x is Alt-X, and 03h is Ctrl-C.
    Type("\x1bOPa\x1bx\x03");
    EXPECT_EQ(console.ReadKey(2000), keys::kF1);
    EXPECT_EQ(console.ReadKey(2000), 'a');
    EXPECT_EQ(console.ReadKey(2000), keys::kAltX);
    EXPECT_EQ(console.ReadKey(2000), keys::kCtrlC);
    Type("\x1b");
    // The ESC comes out after the 30 ms set in Options(), far inside the 2000 ms allowed here.
    EXPECT_EQ(console.ReadKey(2000), keys::kEsc) << "a lone ESC once the terminal sends no more";
    Type("\xC3\xA4");
    // The two UTF-8 bytes of "ä" arrive as one key, its code page 437 byte 84h.
    EXPECT_EQ(console.ReadKey(2000), 0x84);

    Type("z");
    pollfd watch{console.keyboardFd(), POLLIN, 0};
    ASSERT_EQ(::poll(&watch, 1, 2000), 1) << "callers can wait on the keyboard in their own poll";
    // KeyWaiting() moves the byte from the terminal into the decoder but leaves the key there, so
    // ReadKey(0) can still return it.
    EXPECT_TRUE(console.KeyWaiting());
    EXPECT_EQ(console.ReadKey(0), 'z');

    ASSERT_TRUE(StartBoardWindows(console.windows(), console.rows(), 0x07, 0x70));
    // Throws away the drawing of the windows, so the next search sees only what PutString()
    // caused.
    Drawn();
    console.windows().PutString("Åke"_cp437);
    EXPECT_NE(Drawn().find("\xC3\x85ke"), std::string::npos) << "CP437 shown as UTF-8 at once";

    console.Suspend();
    termios lent{};
    ASSERT_EQ(::tcgetattr(slave_, &lent), 0);
    EXPECT_TRUE(lent.c_lflag & ICANON) << "a child program gets the terminal as it was";
    // Empties what Suspend() wrote; the text found after Resume() must therefore come from the
    // redraw.
    Drawn();
    console.Resume();
    ASSERT_EQ(::tcgetattr(slave_, &lent), 0);
    EXPECT_FALSE(lent.c_lflag & ICANON);
    EXPECT_NE(Drawn().find("\xC3\x85ke"), std::string::npos) << "the whole screen drawn again";
    console.Bell();
    // An exact match: the bell goes out alone, with no redraw around it.
    EXPECT_EQ(Drawn(), "\a");
  }
  termios after{};
  ASSERT_EQ(::tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, original_.c_lflag);
  EXPECT_EQ(after.c_iflag, original_.c_iflag);
  EXPECT_EQ(after.c_oflag, original_.c_oflag);
  EXPECT_NE(Drawn().find("\x1b[?1049l"), std::string::npos) << "the sysop's screen comes back";
}

// The console is still alive when the restorer runs. Afterwards Live() is false, so later window
// output changes the cells but sends nothing to the terminal.
TEST_F(PtyConsoleTest, TheFatalPathRestorerGivesTheTerminalBackAtOnce) {
  Console console(Options());
  ASSERT_FALSE(console.headless());
  Drawn();
  RestoreConsoleTerminal();
  termios after{};
  ASSERT_EQ(::tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, original_.c_lflag);
  EXPECT_NE(Drawn().find("\x1b[?1049l"), std::string::npos);
  console.windows().PutString("not drawn on the given-back screen");
  EXPECT_EQ(Drawn(), "");
  RestoreConsoleTerminal();  // twice is harmless
  EXPECT_EQ(Drawn(), "");
}

TEST_F(PtyConsoleTest, ATerminalThatHangsUpLeavesAHeadlessConsole) {
  Console console(Options());
  ASSERT_FALSE(console.headless());
  ASSERT_TRUE(StartBoardWindows(console.windows(), console.rows(), 0x07, 0x70));
  ::close(master_);
  master_ = -1;
  // Closing the master hangs up the slave. The first KeyWaiting() inside ReadKey() notices that
  // and drops the terminal, and the rest of the 100 ms is waited out headless.
  EXPECT_EQ(console.ReadKey(100), std::nullopt);
  EXPECT_TRUE(console.headless());
  console.windows().PutString("still kept");
  EXPECT_EQ(console.screen().At(0, 0).ch, 's');
  master_ = ::open("/dev/null", O_RDONLY);  // for TearDown
}

// A program killed by a signal must not leave the sysop's terminal raw.
TEST_F(PtyConsoleTest, ASignalThatEndsTheProgramRestoresTheTerminal) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must never return into the test framework. If the signal failed to end it, it would
  // exit with 0 and the WIFSIGNALED check below would fail.
  if (child == 0) {
    Console console(Options());
    ::raise(SIGTERM);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the signal still ends it";
  termios after{};
  // The parent's slave_ keeps the pseudo-terminal open after the child is dead, so its modes can
  // still be read.
  ASSERT_EQ(::tcgetattr(slave_, &after), 0);
  EXPECT_EQ(after.c_lflag, original_.c_lflag);
  EXPECT_NE(Drawn().find("\x1b[?1049l"), std::string::npos);
}

}  // namespace
}  // namespace platform
