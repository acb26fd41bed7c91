// kvix/reading/text_display.cpp: one text on the screen: the refusals, the
// header, the receiver's read mark, the body and the footer, in that order.
#include "kvix/reading/text_display.h"

#include <optional>
#include <string>

#include "common/text_store.h"
#include "common/user_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/session_view.h"
#include "kvix/reading/receiver_read_mark.h"
#include "kvix/reading/text_body_printer.h"
#include "kvix/reading/text_header_lines.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"
#include "platform/time/clock.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

// Puts one stored text on the caller's screen, or a message saying why not. DisplayText runs the
// steps in a fixed order: gone, loaded, readable, header, body offset, read mark, body, footer,
// comments. An early return leaves the result refused, and the read mark is set only after the
// last check that can refuse. The helpers take the user, the board tables and the output state
// from process-wide objects, so a user must be logged in and the board open before a call.
constexpr int kSlotNormal = 0;
constexpr int kSlotHigh = 1;

bool Aborted() { return terminal::ProcessOutput().State().outputAborted; }

const common::UserRecord& Me() { return board::CurrentUser().user.record; }
bool MyFlag(common::UserFlag flag) { return common::HasUserFlag(Me(), flag); }

// The range test must come first: the GIT is then asked only about an index below TextCount.
bool IsGone(std::uint16_t index) {
  const board::BoardData& b = board::Board();
  return index >= b.system.record.TextCount || b.system.git.GitNumber(index).deleted;
}

HeaderForm FormFor(bool fullHeader) {
  return fullHeader || !MyFlag(common::UserFlag::kShortHeaders) ? HeaderForm::kLong : HeaderForm::kShort;
}

void ShowPieces(std::span<const HeaderPiece> pieces) {
  for (const HeaderPiece& p : pieces) {
    terminal::SetColour(p.slot);
    terminal::OutStr(p.text);
  }
  terminal::SetColour(kSlotNormal);
}

// mDispHeader: the GIT check, then the pieces. The reader's own entry not
// yet read is reported only when `reader` is given.
std::optional<HeaderLines> ShowHeader(std::span<const std::uint16_t> receivers, bool fullHeader,
                                      bool isoDates, const common::TextHeader& header,
                                      std::int32_t index, std::uint16_t reader) {
  // An unstored text has no GIT entry to compare with. For a stored one, l2Global must give the
  // header's own Gn, otherwise index and header belong to different texts and nothing of the
  // header is shown.
  if (index != kUnstoredText) {
    const std::uint32_t global = board::BoardTexts().l2Global(static_cast<std::uint16_t>(index));
    if (global != header.Gn) {
      terminal::OutPrintf("%%%%%% Fatal error in mDispHeader()\n    l2Global(ln) = %ld head->Gn = %ld\n",
                          static_cast<long>(global), static_cast<long>(header.Gn));
      return std::nullopt;
    }
  }
  HeaderRequest request;
  request.index = index;
  request.form = FormFor(fullHeader);
  request.isoDates = isoDates || board::CurrentView().isoDates;
  request.dashLine = MyFlag(common::UserFlag::kUnderlineSubject);
  request.now = platform::NowSeconds();
  request.reader = reader;
  HeaderLines lines = BuildHeaderLines(header, receivers, request);
  ShowPieces(lines.pieces);
  return lines;
}

void ShowBody(const common::TextHeader& header) {
  BodyView view;
  view.showKludges = MyFlag(common::UserFlag::kFidonetInfo);
  view.showSeenBy = MyFlag(common::UserFlag::kSeenBy);
  // The flag is tested for each line as well as for each piece, because one piece can hold many
  // lines and the caller may stop the output between two of them.
  BodyPrinter printer(view, [](int slot, std::string_view line) {
    if (Aborted()) return;
    terminal::SetColour(slot);
    terminal::OutStr(line);
    terminal::OutNewline();
  });
  board::BoardTexts().ReadBody(header, [&printer](std::span<const std::byte> piece) {
    if (!Aborted()) printer.Print(piece);
  });
  // Taken once, so that End and the notice below act on the same answer: either the unfinished
  // line is handed on, or it is dropped and the notice is printed.
  const bool interrupted = Aborted();
  printer.End(interrupted);
  if (interrupted) terminal::OutStr("\n(Avbruten)\n");
  terminal::SetColour(kSlotNormal);
}

void ShowFooter(const common::TextHeader& header, HeaderForm form) {
  const std::string author = AuthorNameOf(header, form);
  if (form == HeaderForm::kLong)
    terminal::OutHiPrintf(kSlotNormal, kSlotHigh, "(~Text %lu av %s~)\n",
                          static_cast<unsigned long>(header.Gn), author.c_str());
  else
    terminal::OutHiPrintf(kSlotNormal, kSlotHigh, "->~ %s~\n", author.c_str());
}

// A deleted comment is reported even when the body is shown alone; a living one is then passed
// over. A comment whose header can't be fetched, or which the user may not read, is left out
// without a word, so the list does not give away its number or author.
void ShowComment(std::uint16_t comment, HeaderForm form, bool bodyOnly) {
  if (IsGone(comment)) {
    // The format needs six percent signs to print three. The index is unsigned, as 40000 would not
    // fit a signed 16-bit number.
    terminal::OutPrintf("%%%%%% Reply is deleted, local textno. %u\n", static_cast<unsigned>(comment));
    return;
  }
  if (bodyOnly) return;
  common::TextHeader h;
  std::vector<std::uint16_t> receivers;
  common::TextStore& texts = board::BoardTexts();
  if (!texts.mGetHeader(comment, h, common::kTextHeader | common::kTextReceivers, &receivers)) return;
  if (!texts.MayRead(board::CurrentUser().number, Me().Level, h, receivers)) return;
  const std::string author = AuthorNameOf(h, form);
  if (form == HeaderForm::kLong)
    terminal::OutHiPrintf(kSlotNormal, kSlotHigh, "(~Kommentar i text %ld av %s~)\n",
                          static_cast<long>(h.Gn), author.c_str());
  else
    terminal::OutPrintf(">> %ld av %s\n", static_cast<long>(h.Gn), author.c_str());
}

}  // namespace

bool DisplayHeader(std::span<const std::uint16_t> receivers, bool fullHeader,
                   const common::TextHeader& header, std::int32_t index) {
  // With 0 as the reader no receiver entry is reported back, so showing a header by itself never
  // leads to a read mark.
  return ShowHeader(receivers, fullHeader, false, header, index, 0).has_value();
}

DisplayedText DisplayText(std::uint16_t index, const DisplayRequest& request) {
  DisplayedText shown;
  if (IsGone(index)) {
    terminal::OutStr("Texten är raderad.\n"_cp437);
    return shown;
  }
  common::TextStore& texts = board::BoardTexts();
  std::vector<std::uint16_t> receivers;
  // Header, receivers and comment list are fetched together. From here on shown is filled even if
  // the text is refused, so a caller has to go by result and not by the contents.
  if (!texts.mGetHeader(index, shown.header, common::kTextHeader | common::kTextReceivers | common::kTextComments,
                        &receivers, &shown.comments))
    return shown;
  const std::uint16_t me = board::CurrentUser().number;
  if (!texts.MayRead(me, Me().Level, shown.header, receivers)) {
    terminal::OutStr("Du har inte rätt att läsa texten.\n"_cp437);
    return shown;
  }
  if (request.noPaging) terminal::ProcessOutput().State().linesLeft = 0;
  // A body shown alone goes below a line its caller has just written ("Lapp
  // för ..."), which a cleared screen would take away.
  if (MyFlag(common::UserFlag::kClearScreen) && !request.bodyOnly) terminal::ClearScreen();

  // Netmail is always shown in the long form, and so is its footer.
  const bool netmail = (shown.header.TextFlags & common::kTextNetmail) != 0;
  // This form serves the footer and the comment lines. ShowHeader is given the request's own flag
  // and works out its form separately, so a change to one choice has to be matched in the other.
  const HeaderForm form = netmail ? HeaderForm::kLong : FormFor(request.fullHeader);
  // Stays empty when the header is skipped, which means that a text shown without its header is
  // not marked as read.
  std::optional<std::size_t> readerEntry;
  if (!(shown.header.TextFlags & common::kTextNoHeader) && !request.bodyOnly) {
    const auto lines = ShowHeader(receivers, request.fullHeader, request.isoDates, shown.header, index, me);
    // A GIT mismatch ends the display here, before the mark and the body.
    if (!lines) return shown;
    readerEntry = lines->readerEntry;
  }
  if (shown.header.BodyPos == common::kInvalidBodyPos) {
    terminal::OutStr("%%% Invalid message offset\n");
    return shown;
  }
  // Marked only once the body can be shown: a text that cannot be read to
  // the end has not been read by its receiver.
  if (readerEntry) MarkReceiverRead(index, shown.header, receivers, *readerEntry);
  ShowBody(shown.header);
  if (!request.bodyOnly) ShowFooter(shown.header, form);
  // The comments are gone through in stored order, with the list itself left whole for the caller.
  for (const std::uint16_t comment : shown.comments) ShowComment(comment, form, request.bodyOnly);
  terminal::SetColour(kSlotNormal);
  // Output stopped by the caller still ends here and counts as shown.
  shown.result = DisplayResult::kShown;
  return shown;
}

}  // namespace kvix::reading
