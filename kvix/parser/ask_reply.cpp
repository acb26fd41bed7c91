// kvix/parser/ask_reply.cpp
#include "kvix/parser/ask_reply.h"

#include "kvix/parser/line_editor.h"

namespace kvix::parser {

std::string AskReply(std::string_view prompt, std::size_t maximum, std::string_view options) {
  std::string reply;
  Getln(reply, maximum, options, {prompt});
  return reply;
}

}  // namespace kvix::parser
