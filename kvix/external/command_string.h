// kvix/external/command_string.h: a command string ("DOOR.EXE *U *T",
// "PROG/X", "*C*S*!") read from left to right into the program to run, its
// argument words, the options and the drop files asked for.
//
// Grammar: leading blanks are skipped; then the program's name, completed by
// a blank (not kept), by "/" (which starts the command line: "PROG/X" runs
// PROG with "/X") or by a "*" code once the name has begun. A name that
// begins with "/" is an absolute path and runs to a blank or a code; "\" in
// a name is the path separator. Everything after the name is the command
// line. A "*" and a letter (either case) is a code: text codes put a value
// in, also before the name; the others set an option or ask for a drop file.
//
// What holds for every result:
//  1. The command line is split into words at the blanks written in the
//     string, before any value is put in: a value (a user's name with blanks,
//     a typed argument with ";" or "$(...)") stays inside the word it stands
//     in, and no value ever becomes a second word or the program's name.
//  2. With *C the program is the command processor; a value is refused in
//     the word that follows a "-c" option, so caller text never becomes a
//     shell's script, only its positional parameters.
//  3. Empty words (a code whose value is empty standing alone) are dropped.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvix::external {

enum class DropFile { kDorinfo, kDorinfoVariant, kDoorSys, kBoardDoor };

struct CommandString {
  std::string program;            // as written, "\" turned into "/"
  bool commandProcessor = false;  // *C gave the program: no PATH search
  std::vector<std::string> args;
  bool chargeTime = true;    // not *!
  bool carrierCheck = true;  // not *-
  bool keepLine = false;     // *H
  bool swap = false;         // *S
  bool logoff = true;        // not *V
  std::vector<DropFile> dropFiles;  // in the order of their codes
};

enum class CommandStringError {
  kNone,
  kNoFlag,          // a "*" ends the string
  kInvalidCode,     // code letter unknown (badCode as written)
  kNoProgram,       // nothing named a program
  kValueInScript,   // a value in the command processor's script (badCode)
};

struct CommandStringResult {
  std::optional<CommandString> parsed;
  CommandStringError error = CommandStringError::kNone;
  char badCode = 0;
};

// The value of a text code (upper case: # & * A B C E F L N P T U); nullopt
// for a letter that is no text code.
using CodeValues = std::function<std::optional<std::string>(char code)>;

CommandStringResult ReadCommandString(std::string_view text, const CodeValues& values);

}  // namespace kvix::external
