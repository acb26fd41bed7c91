// kvix/writing/text_viewing.cpp: a stored text shown from inside the editor.
#include "kvix/writing/text_viewing.h"

#include <string>
#include <vector>

#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "platform/console/cp437_literal.h"

namespace kvix::writing {

using namespace platform::cp437_literals;
namespace term = terminal;

void ShowBody(std::string_view body) {
  term::SetColour(term::kSlotTextBody);
  while (!body.empty() && !term::ProcessOutput().State().outputAborted) {
    const std::size_t cr = body.find('\r');
    const std::string_view line = body.substr(0, cr);
    if (line.empty() || line.front() != '\1') term::OutLine(line);
    if (cr == std::string_view::npos) break;
    body.remove_prefix(cr + 1);
  }
  term::SetColour(term::kSlotNormal);
}

bool ShowStoredText(std::uint16_t index) {
  common::TextStore& texts = board::Board().texts;
  common::TextHeader header;
  std::vector<std::uint16_t> receivers;
  if (!texts.mGetHeader(index, header, common::kTextHeader | common::kTextReceivers, &receivers)) return false;
  const board::CurrentUserState& me = board::CurrentUser();
  if (!texts.MayRead(me.number, me.user.record.Level, header, receivers)) {
    term::OutErrPrintf("%s", "Du har inte rätt att läsa texten.\n"_cp437);
    return false;
  }
  const std::string author = text::NameOf(header.Author, 0, true, header.AuthorName);
  term::SetColour(term::kSlotNormal);
  term::OutPrintf("Text %u / %s\n", texts.l2Global(index), author.c_str());
  term::OutPrintf("%s%s\n", "Ärende: "_cp437, header.Subject.c_str());
  std::string body;
  texts.ReadBody(header, [&](std::span<const std::byte> piece) {
    body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
  ShowBody(body);
  return true;
}

}  // namespace kvix::writing
