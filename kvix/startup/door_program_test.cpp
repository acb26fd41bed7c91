// Doors through a real line: a store made by kvixsetup, "extcmd.cfg" and
// EXTERN screens with program lines, lined on loopback, the kvix binary, and
// a caller who types the sysop's own commands. The doors are a game of
// Debian's bsdgames, a door of our own that keeps what it was given (its
// drop files, words, environment and directory), and one that ignores SIGHUP.
//
// The store: the conference "Allmänt" (513); the sysop (1), Ada (2) of level
// 5, and a user whose name is shell text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "kvix/parser/scripted_caller.h"
#include "kvix/reading/reading_store_test_support.h"
#include "platform/console/cp437_literal.h"
#include "platform/process/run_program.h"

namespace kvix::startup {
namespace {

using namespace platform::cp437_literals;
using parser::testing::BinaryPath;
using parser::testing::ReadWholeFile;
using parser::testing::ScriptedCall;
using reading::testing::StoreFiller;

// Each test dials a scripted caller into a real board, types commands that open EXTERN screens,
// and checks both what the caller sees and what the door left on disk. SetUp writes the users,
// door scripts, command list and screens before any board runs, since the commands are read once
// at start-up. The doors write their findings to out_, beside the store, because the directory
// they run in is gone afterwards. LogIn comes first in a session; LogOut or a hangup followed by
// Finish ends it and gives the exit code.
constexpr std::uint16_t kAllmant = 513;
constexpr char kPassword[] = "hemlig";
constexpr char kArithmetic[] = "/usr/games/arithmetic";
// The quote, "$(" and ";" would each mean something to a shell. The "(" also shows where a name is
// cut: DOOR.SYS gets "a'$", while the door's argument and KVIX_USER get the whole name.
constexpr char kShellName[] = "a'$(id)'; x";

// Empty lines inside the text are kept, since the drop files are checked by line position, but a
// final newline adds no extra line: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

class DoorProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(call_.Ready());
    {
      // The filler lives only in this block, so it is gone before a board opens the store.
      StoreFiller f(call_.Store());
      f.AddConference(kAllmant, "Allmänt"_cp437, common::kRightsOpen);
      f.AddUser(1, "Sysop Sysopsson", kPassword, 10, {});
      f.AddUser(2, "Ada Abrahamsson", kPassword, 5, {kAllmant});
      f.AddUser(3, kShellName, kPassword, 5, {kAllmant});
    }
    out_ = call_.Store().parent_path() / "seen";
    std::filesystem::create_directories(out_);
    std::filesystem::create_directories(call_.Store() / "TXT");
    const std::string o = out_.string();
    // The script names the drop files without a path, so cp finds them only if the door starts in
    // their directory. "DOOR DONE" comes last: once the caller sees it, every file in out_ has
    // been written.
    Script("showdoor.sh",
           "cp DOOR.SYS DORINFO1.DEF KVIXDOOR.DAT '" + o + "/'\n"
           "pwd > '" + o + "/cwd'\n"
           "stat -c %a . > '" + o + "/mode'\n"
           "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + o + "/args'\n"
           "env | sort > '" + o + "/env'\n"
           "echo DOOR DONE\n");
    // The pid is written before "STUBBORN" is printed, so a test that has seen the word can read
    // the file. The endless loop means the door never ends by itself.
    Script("stubborn.sh", "trap '' HUP\necho $$ > '" + o + "/pid'\necho STUBBORN\nwhile :; do sleep 1; done\n");
    // The first number of a command picks its screen: "räkna" is 7 and shows EXTERN7.ASC.
    Config("\"Dörrar\" \"dörrar\"\n"
           "7 2 \"Räkna\" \"räkna\"\n"
           "8 2 \"Visa\" \"visa\"\n"
           "9 2 \"Envis\" \"envis\"\n"
           "10 2 \"Trasig\" \"trasig\"\n");
    // The literal is split after \x0f because "A" is a hex digit too and would be taken into the
    // escape. The text on either side of the program line shows that the screen goes on after the
    // door.
    Screen("EXTERN7.ASC", "Nu spelar vi\r\n\x0f" "A" + std::string(kArithmetic) + " -o + -r 3\r\nVälkommen tillbaka\r\n");
    // After the program's path, *U becomes the user's name, *A the words typed after the command
    // and *T a number.
    Screen("EXTERN8.ASC", "\x0f" "A*G*Q*D*M" + (out_ / "showdoor.sh").string() + " *U *A *T\r\n");
    // Four faulty lines, each with its own message: an unknown format, a program that does not
    // exist, a "*" with no flag after it, and flags without a program. "Klart" proves that the
    // screen was shown to its end.
    Screen("EXTERN10.ASC", "\x0f" "A/bin/true *Z\r\n\x0f" "A/nonexistent/door\r\n\x0f" "A/bin/true *\r\n"
                           "\x0f" "A*V*T\r\nKlart\r\n");
    Screen("EXTERN9.ASC", "\x0f" "A" + (out_ / "stubborn.sh").string() + "\r\n");
  }

  void Script(const char* name, const std::string& body) {
    const std::filesystem::path p = out_ / name;
    std::ofstream(p) << "#!/bin/sh\n" << body;
    // The screens run the script by its path, so it needs the execute bit.
    std::filesystem::permissions(p, std::filesystem::perms::owner_all);
  }
  void Config(const std::string& utf8) { std::ofstream(call_.Store() / "extcmd.cfg") << Cp437(utf8); }
  void Screen(const char* name, const std::string& utf8) {
    std::ofstream(call_.Store() / "TXT" / name, std::ios::binary) << Cp437(utf8);
  }
  // The sysop's files are written in the board's code page.
  static std::string Cp437(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      if (c < 0x80) {
        out += static_cast<char>(c);
        continue;
      }
      // Joins a two-byte UTF-8 letter: ä is C3 A4, giving (3 << 6) | 0x24 = 0xE4. Longer sequences
      // are not decoded, so texts here must keep to ASCII and two-byte letters.
      const unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F);
      switch (cp) {
        case 0xE4: out += '\x84'; break;  // ä
        case 0xF6: out += '\x94'; break;  // ö
        case 0xE5: out += '\x86'; break;  // å
        // Capitals such as Ä end up here too; a screen that needs one must have its case added
        // above.
        default: out += '?';
      }
    }
    return out;
  }

  bool LogIn(const char* name) {
    if (!call_.Dial()) return false;
    // Port and speed come back in the drop files as COM1 and 38400, so changing them here changes
    // what those checks expect.
    call_.StartBoard("-p1 -b38400");
    // The login prompts use the Swedish seven-bit letters, "{" for ä and "|" for ö.
    if (!call_.WaitFor("Anv{ndarnamn: ")) return false;
    call_.Send(std::string(name) + "\r");
    if (!call_.WaitFor("L|senord    : ")) return false;
    call_.Send(std::string(kPassword) + "\r");
    return WaitForPrompt();
  }
  // The colour code is part of the match because the arithmetic game's questions also end in " =
  // ".
  bool WaitForPrompt() { return call_.Caller().WaitForEither(" = \x1b[36m", " - \x1b[36m", 8000) >= 0; }
  // Typed in ISO Latin 1, as the users see the board.
  void Type(const std::string& latin1) { call_.Send(latin1 + "\r"); }
  void LogOut() {
    Type("logga");
    ASSERT_TRUE(call_.WaitFor("Vill du verkligen logga ut?"));
    call_.Send("j");
    EXPECT_EQ(call_.Finish(), 2) << call_.Console() << call_.Log();
  }

  // A store of each test's own, so no test meets another's leftovers.
  // Short: the store's path must fit the board's 80-character system directory.
  static std::string StoreName() {
    std::string name = "door_";
    // The capitals alone keep the path short: ACallerPlaysArithmeticAndIsBackAtThePrompt gives
    // "door_ACPAAIBATP". Two tests with the same capitals would share a store.
    for (const char c : std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()))
      if (c >= 'A' && c <= 'Z') name.push_back(c);
    return name;
  }
  ScriptedCall call_{StoreName()};
  std::filesystem::path out_;
};

TEST_F(DoorProgramTest, ACallerPlaysArithmeticAndIsBackAtThePrompt) {
  if (!std::filesystem::exists(kArithmetic)) GTEST_SKIP() << "arithmetic is not installed (Debian package bsdgames)";
  ASSERT_TRUE(LogIn("Ada Abrahamsson"));
  Type("r\xe4kna");
  ASSERT_TRUE(call_.WaitFor("Nu spelar vi"));
  const std::regex question(R"((\d+) \+ (\d+) =\s*$)");
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(call_.WaitFor(" = ", 8000));
    const std::string& seen = call_.Caller().Text();
    // Cut at what the wait has consumed, so that the last line ends with the question just
    // matched, whatever has arrived since.
    const std::string upToHere = seen.substr(0, call_.Caller().Consumed());
    std::smatch m;
    // Without a newline rfind gives npos, and npos + 1 is 0, so the whole text counts as the line.
    const std::string lastLine = upToHere.substr(upToHere.rfind('\n') + 1);
    ASSERT_TRUE(std::regex_search(lastLine, m, question)) << lastLine;
    Type(std::to_string(std::stoi(m[1]) + std::stoi(m[2])));
    ASSERT_TRUE(call_.WaitFor("Right!")) << "round " << round;
  }
  call_.Send("\x03");  // an interrupt on the door's terminal: the game gives its score and ends
  ASSERT_TRUE(call_.WaitFor("Rights 3; Wrongs 0"));
  ASSERT_TRUE(call_.WaitFor("V\xe4lkommen tillbaka"));
  ASSERT_TRUE(WaitForPrompt());
  Type("tiden");
  ASSERT_TRUE(WaitForPrompt()) << "the session goes on after the door";
  LogOut();
}

TEST_F(DoorProgramTest, ADoorGetsItsDropFilesWordsAndEnvironmentInAPrivateDirectory) {
  ASSERT_TRUE(LogIn(kShellName));
  Type("visa -rf --help; rm x");
  ASSERT_TRUE(call_.WaitFor("DOOR DONE"));
  ASSERT_TRUE(WaitForPrompt());
  LogOut();

  const std::vector<std::string> args = LinesOf(ReadWholeFile(out_ / "args"));
  // The typed words hold spaces and still count as one argument, so three in all.
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0], "[a'$(id)'; x]");
  EXPECT_EQ(args[1], "[-rf --help; rm x]");
  EXPECT_TRUE(std::regex_match(args[2], std::regex(R"(\[\d+\])"))) << args[2];

  // The name is cut at its first "(", as a name's note would be.
  const std::vector<std::string> doorSys = LinesOf(ReadWholeFile(out_ / "DOOR.SYS"));
  ASSERT_EQ(doorSys.size(), 31u);
  const std::vector<std::string> fixedSys{"COM1:", "38400", "8", "1", "N", "", "Y", "Y", "Y", "a'$",
                                          "Monkey Island,TM", "", "", "", "5", "4", "01/01/92"};
  for (std::size_t i = 0; i < fixedSys.size(); ++i) {
    if (i == 5 || i == 11) continue;  // the console echo and the phone: as the store has them
    EXPECT_EQ(doorSys[i], fixedSys[i]) << "DOOR.SYS line " << i + 1;
  }
  EXPECT_TRUE(doorSys[5] == "Y" || doorSys[5] == "N");
  const int seconds = std::stoi(doorSys[17]);
  EXPECT_GT(seconds, 0);
  // Whole minutes, rounded down: 3599 seconds gives 59.
  EXPECT_EQ(doorSys[18], std::to_string(seconds / 60));
  EXPECT_EQ(doorSys[19], "NG");  // ISO Latin 1 is not the IBM set
  const std::vector<std::string> tailSys{"N", "A", "A", "01/01/99", "3", "Z", "0", "0", "0", "0"};
  // The ten last lines, from index 21; index 20 is left unchecked.
  EXPECT_EQ(std::vector<std::string>(doorSys.begin() + 21, doorSys.end()), tailSys);

  const std::vector<std::string> dorinfo = LinesOf(ReadWholeFile(out_ / "DORINFO1.DEF"));
  ASSERT_EQ(dorinfo.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(dorinfo.begin() + 1, dorinfo.begin() + 11),
            (std::vector<std::string>{"Sysop", "Sysopsson", "COM1", "38400 BAUD,n,8,1", "0", "a'$", "",
                                      "Monkey Island,TM", "1", "5"}));  // a new user's ANSI
  EXPECT_EQ(dorinfo[11], std::to_string(seconds / 60));

  const std::string record = ReadWholeFile(out_ / "KVIXDOOR.DAT");
  ASSERT_EQ(record.size(), 93u);
  // The name starts at offset 21 and ends at a NUL; here it is not cut at the "(".
  EXPECT_EQ(record.substr(21, record.find('\0', 21) - 21), kShellName);
  EXPECT_EQ(static_cast<unsigned char>(record[14]), 3);

  // The newline from pwd must go, as the path is tested for existence and matched inside longer
  // strings below.
  std::string cwd = ReadWholeFile(out_ / "cwd");
  while (!cwd.empty() && cwd.back() == '\n') cwd.pop_back();
  EXPECT_EQ(ReadWholeFile(out_ / "mode"), "700\n");
  EXPECT_FALSE(std::filesystem::exists(cwd)) << "the door's directory outlived it";
  const std::string env = ReadWholeFile(out_ / "env");
  EXPECT_NE(env.find("KVIX_DROPDIR=" + cwd + "\n"), std::string::npos) << env;
  EXPECT_NE(env.find("HOME=" + cwd + "\n"), std::string::npos) << env;
  EXPECT_NE(env.find(std::string("KVIX_USER=") + kShellName + "\n"), std::string::npos) << env;
  EXPECT_NE(env.find("KVIX_ARG=-rf --help; rm x\n"), std::string::npos) << env;
  EXPECT_NE(env.find("KVIX_USER_NUMBER=3\n"), std::string::npos) << env;
  // The "=" matters: KVIX_USER and the other names with an underscore do not match.
  EXPECT_EQ(env.find("KVIX=" ), std::string::npos) << "the board's own setting reached the door: " << env;
  EXPECT_FALSE(std::filesystem::exists(call_.Store() / "x")) << "caller text ran as a command";
}

TEST_F(DoorProgramTest, ACallerHangingUpEndsADoorThatIgnoresHangups) {
  ASSERT_TRUE(LogIn("Ada Abrahamsson"));
  Type("envis");
  ASSERT_TRUE(call_.WaitFor("STUBBORN")) << call_.Caller().Text();
  call_.Caller().Hangup();
  // Waiting for the board to end comes before the pid check, so the board has had its time to stop
  // the door.
  EXPECT_EQ(call_.Finish(), 2) << call_.Console() << call_.Log();
  std::string pid = ReadWholeFile(out_ / "pid");
  while (!pid.empty() && pid.back() == '\n') pid.pop_back();
  // With an empty pid the kill below would fail anyway, and the test would pass without proving
  // anything.
  ASSERT_FALSE(pid.empty());
  // Signal 0 is not delivered; it only asks whether the process exists, so a nonzero result means
  // the door is gone.
  EXPECT_NE(platform::RunProgram({"/bin/sh", {"-c", "kill -0 " + pid + " 2>/dev/null"}}), 0)
      << "the door outlived its caller" << call_.Console() << call_.Log();
}

TEST_F(DoorProgramTest, FaultyProgramLinesAreReportedAndTheSessionGoesOn) {
  ASSERT_TRUE(LogIn("Ada Abrahamsson"));
  Type("trasig");
  ASSERT_TRUE(call_.WaitFor("Klart"));
  ASSERT_TRUE(WaitForPrompt());
  // Searched in all the text received, since waiting for "Klart" has already moved past the
  // messages.
  const std::string& seen = call_.Caller().Text();
  for (const char* message : {"%%% Error in CallDOS, invalid format *Z", "Program /nonexistent/door",
                              "No flag specified.", "No program specified."}) {
    EXPECT_NE(seen.find(message), std::string::npos) << message << " in " << seen;
  }
  LogOut();
}

TEST_F(DoorProgramTest, AFaultyCommandLineEndsTheStartWith33) {
  Config("\"Dörrar\" \"dörrar\"\n; fine so far\n7 11 \"Räkna\" \"räkna\"\n");
  ASSERT_TRUE(call_.Dial());
  call_.StartBoard("-p1 -b38400");
  EXPECT_EQ(call_.Finish(), 33);
  EXPECT_NE(call_.Caller().Text().find("%%% Error in extcmd.cfg, line 3."), std::string::npos)
      << call_.Caller().Text();
}

}  // namespace
}  // namespace kvix::startup
