// kvix/parser/ask_reply.h: a question to the user with its one-line reply,
// as the command interpreter asks it.
//
// The prompt is already formatted (a caller's words travel as arguments of
// a literal format, never as the format). The options are those of Getln
// and must contain exactly one prompt letter ("p" or "P") and no other
// letter that takes an argument. An empty result is an empty reply; a
// caller who drops the line never returns here (the key wait ends the
// session).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kvix::parser {

std::string AskReply(std::string_view prompt, std::size_t maximum, std::string_view options);

}  // namespace kvix::parser
