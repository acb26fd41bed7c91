// kvix/parser/ask_reply.cpp: one question and its reply through the line
// editor; the prompt goes in as a finished text, never as a format.
#include "kvix/parser/ask_reply.h"

#include "kvix/parser/line_editor.h"

namespace kvix::parser {

std::string AskReply(std::string_view prompt, std::size_t maximum, std::string_view options) {
  std::string reply;
  Getln(reply, maximum, options, {prompt});
  return reply;
}

}  // namespace kvix::parser
