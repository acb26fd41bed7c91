// tools/password_prompt.h: asking the sysop for a new password. On a terminal
// it is typed twice without echo; from a pipe or a file (a script) it is the
// first line of standard input, so it never has to be on a command line.
// Invariants:
//  1. What was typed goes only into the caller's buffer; the second typing
//     is zeroed before the call returns, whatever the answer.
//  2. The prompts go to standard error, so standard output stays the
//     command's answer.
#pragma once

#include <optional>
#include <string>

namespace tools {

// The new password in `password` (the two typings may differ in case: the
// board takes passwords in lower case); or why there is none (nothing typed, the
// two typings differ, no input), and then `password` is empty.
std::optional<std::string> ReadNewPassword(std::string& password);

}  // namespace tools
