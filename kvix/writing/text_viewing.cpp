// kvix/writing/text_viewing.cpp: a stored text shown from inside the editor,
// with the board's text display; the body being written with its body printer.
#include "kvix/writing/text_viewing.h"

#include "common/user_record.h"
#include "kvix/board/current_user.h"
#include "kvix/reading/text_body_printer.h"
#include "kvix/reading/text_display.h"
#include "kvix/terminal/process_output.h"

namespace kvix::writing {

namespace term = terminal;

void ShowBody(std::string_view body) {
  const common::UserRecord& me = board::CurrentUser().user.record;
  reading::BodyView view;
  view.showKludges = common::HasUserFlag(me, common::UserFlag::kFidonetInfo);
  view.showSeenBy = common::HasUserFlag(me, common::UserFlag::kSeenBy);
  reading::BodyPrinter printer(view, [](int slot, std::string_view line) {
    if (term::ProcessOutput().State().outputAborted) return;
    term::SetColour(slot);
    term::OutLine(line);
  });
  printer.Print(body);
  printer.End(term::ProcessOutput().State().outputAborted);
  term::SetColour(term::kSlotNormal);
}

bool ShowStoredText(std::uint16_t index) {
  return reading::DisplayText(index, reading::DisplayRequest{}).result == reading::DisplayResult::kShown;
}

}  // namespace kvix::writing
