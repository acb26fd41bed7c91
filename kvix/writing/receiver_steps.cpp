// kvix/writing/receiver_steps.cpp: the receiver list of the text being
// written, through the receiver rules every text follows, and its header.
#include "kvix/writing/receiver_steps.h"

#include <string>

#include "common/user_record.h"
#include "kvix/admin/receiver_list.h"
#include "kvix/board/current_user.h"
#include "kvix/reading/text_header_lines.h"
#include "kvix/terminal/process_output.h"

namespace kvix::writing {
namespace {

admin::ReceiverOperation OperationOf(ReceiverStep step) {
  switch (step) {
    case ReceiverStep::kAdd: return admin::ReceiverOperation::kAdd;
    case ReceiverStep::kAddCopy: return admin::ReceiverOperation::kAddCopy;
    case ReceiverStep::kMove: return admin::ReceiverOperation::kMove;
    case ReceiverStep::kRemove: return admin::ReceiverOperation::kRemove;
  }
  // Reached only by a value outside the four enumerators; without it such a value would run off
  // the end of the function.
  return admin::ReceiverOperation::kAdd;
}

}  // namespace

// Only the step and the typed text are packed here; the edit itself works on the composition's own
// receiver list and header, so a change shows at once in ShowHeaderPreview.
void ChangeReceivers(Composition& c, ReceiverStep step, std::string_view argument) {
  admin::ReceiverEdit edit;
  edit.operation = OperationOf(step);
  edit.receiverText = std::string(argument);
  admin::EditReceivers(c.receivers, c.header, admin::kUnsavedText, edit);
}

void CheckReceivers(Composition& c) {
  // A header with a parent is a comment, which selects the comment right instead of the right to
  // write.
  admin::CheckReceivers(c.receivers, c.header.Parent != common::kNoParent, c.receiversFromParent);
}

void ShowHeaderPreview(const Composition& c) {
  reading::HeaderRequest request;
  request.index = reading::kUnstoredText;
  const common::UserRecord& me = board::CurrentUser().user.record;
  request.form = common::HasUserFlag(me, common::UserFlag::kShortHeaders) ? reading::HeaderForm::kShort
                                                                          : reading::HeaderForm::kLong;
  request.isoDates = common::HasUserFlag(me, common::UserFlag::kIsoDates);
  // Taking the text's own time as the present makes the preview independent of how long the writer
  // has been editing.
  request.now = c.header.Written;
  const reading::HeaderLines lines = reading::BuildHeaderLines(c.header, c.receivers, request);
  for (const reading::HeaderPiece& piece : lines.pieces) {
    terminal::SetColour(piece.slot);
    terminal::OutStr(piece.text);
  }
  // Each piece sets its own colour, and the last one would otherwise carry over into whatever is
  // printed next.
  terminal::SetColour(terminal::kSlotNormal);
}

}  // namespace kvix::writing
