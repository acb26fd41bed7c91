// kvix/admin/text_deletion.cpp: "radera text". The store is marked dirty
// before the first change, so a run that ends half-way is repaired at the
// next start.
#include "kvix/admin/text_deletion.h"

#include <algorithm>
#include <array>

#include "common/file_access.h"
#include "common/list_block.h"
#include "common/lock_files.h"
#include "common/rights_list.h"
#include "common/text_store.h"
#include "kvix/admin/receiver_list.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/reading_state.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"
#include "platform/file/byte_order.h"

namespace kvix::admin {
namespace {

using namespace platform::cp437_literals;

// Deleting a text works from the outside in: the conferences let go of it, its comments lose their
// link to it, its parent drops it from the comment list, and only then are the header and the GIT
// marked. RemoveFromConferences decides whether the rest runs at all; if one receiver stays,
// DeleteText stops there and the text lives on with a shorter receiver list.
constexpr std::uint8_t kRemovesEverywhereLevel = 9;
constexpr std::uint8_t kClearedOnDeletion =
    common::kTextCarried | common::kTextNote | common::kTextPresentation;

// The bound is tested first, so an index past the last text never reaches the GIT lookup.
bool Live(std::uint16_t index) {
  const board::BoardData& b = board::Board();
  return index < b.system.record.TextCount && !b.system.git.GitNumber(index).deleted;
}

// The receivers the user may not administer stay; the rest lose the text.
// True when every receiver went.
bool RemoveFromConferences(std::vector<std::uint16_t>& receivers, common::TextHeader& header,
                           std::uint16_t index) {
  const board::CurrentUserState& me = board::CurrentUser();
  // Author number 0 never counts as a match, so a text without an author gives nobody the author's
  // right. Failing both conditions, each receiver is judged separately below.
  const bool everywhere = (header.Author != 0 && header.Author == me.number) ||
                          me.user.record.Level >= kRemovesEverywhereLevel;
  std::vector<std::uint16_t> kept;
  for (std::uint16_t entry : receivers) {
    const std::uint16_t number = common::ReceiverNumber(entry);
    const bool mayRemove = everywhere || (ReceiverRights(number) & common::kRightAdminister) != 0;
    if (!mayRemove) {
      terminal::OutErrPrintf("Du har inte rätt att subtrahera %s som mottagare.\n"_cp437,
                             ReceiverName(number).c_str());
      // The whole entry is kept, not just the number, so its read and copy bits survive.
      kept.push_back(entry);
      continue;
    }
    board::BoardConferences().mSubMsg(index, number);
    if (!everywhere) terminal::OutPrintf("%s subtraherad som mottagare.\n", ReceiverName(number).c_str());
  }
  // With nothing kept, the receivers in the text are left as they are; the caller marks the whole
  // text deleted. An empty list to begin with also counts as every receiver gone.
  if (kept.empty()) return true;
  // Written only if something was removed. With receivers 513 and 516 and the administer right in
  // 516 alone, 513 is written back; with rights in neither, nothing is written.
  if (kept.size() != receivers.size()) board::BoardTexts().WriteReceivers(index, header, kept);
  receivers = std::move(kept);
  return false;
}

void BreakCommentLinks(const common::TextHeader& header) {
  common::TextStore& texts = board::BoardTexts();
  for (std::uint16_t comment : texts.ReadComments(header)) {
    // Comments already deleted are passed over, so their headers stay untouched.
    if (!Live(comment)) continue;
    common::TextHeader h;
    if (!texts.mGetHeader(comment, h, common::kTextHeader)) continue;
    // Only the link is cut. ToName stays, so the text still shows as a comment to somebody.
    h.Parent = common::kNoParent;
    texts.PutHeader(comment, h);
  }
}

// The spilled part of a comment list only shrinks here, so it is rewritten
// in the room it already has; the freed slot is zeroed.
void WriteSpilledComments(const common::TextHeader& parent, std::span<const std::uint16_t> spilled,
                          std::size_t room) {
  // The room is counted in entries of two bytes. The buffer starts zeroed, so slots beyond the
  // remaining comments are written as zero, and the whole block is if none remain.
  std::vector<std::byte> bytes(room * 2);
  for (std::size_t i = 0; i < spilled.size(); ++i) platform::PutU16(bytes, i * 2, spilled[i]);
  common::File file = common::Open(common::kSpillRplFile, common::OpenMode::kReadWrite);
  common::Lseek(file, parent.RplSpillPos, common::SeekOrigin::kStart);
  common::Write(file, bytes);
  common::Close(std::move(file));
}

void UnlinkFromParent(const common::TextHeader& header, std::uint16_t index) {
  // An empty ToName marks a text that is not a comment. A deleted parent is left alone too.
  if (header.ToName.empty() || header.Parent == common::kNoParent || !Live(header.Parent)) return;
  common::TextStore& texts = board::BoardTexts();
  common::TextHeader parent;
  if (!texts.mGetHeader(header.Parent, parent, common::kTextHeader)) return;
  std::vector<std::uint16_t> comments = texts.ReadComments(parent);
  const auto at = std::find(comments.begin(), comments.end(), index);
  if (at == comments.end()) return;
  // Taken before the erase, because the size of the spilled block on disk follows from the old
  // count, not the new one.
  const std::size_t oldCount = comments.size();
  comments.erase(at);
  // Cleared before refilling so that a shorter list leaves no old index in the last slots. If the
  // removed comment sat in the header, the first spilled one moves up into it.
  parent.Rpl = {};
  std::copy_n(comments.begin(), std::min(comments.size(), common::kHeaderComments), parent.Rpl.begin());
  if (oldCount > common::kHeaderComments) {
    const std::size_t room = common::BlockRoom(oldCount - common::kHeaderComments, common::kSpillBlock);
    const std::size_t spilled = comments.size() > common::kHeaderComments ? comments.size() - common::kHeaderComments : 0;
    // The last entries of the list are the ones that do not fit in the header. When exactly one
    // had spilled, the span is empty and the block is just zeroed.
    WriteSpilledComments(parent, std::span(comments).subspan(comments.size() - spilled), room);
  }
  parent.RplCount = static_cast<std::uint16_t>(comments.size());
  texts.PutHeader(header.Parent, parent);
}

void ForgetInSession(std::uint16_t index) {
  board::ReadingState& r = board::Reading();
  for (std::int32_t* pointer : {&r.currentText, &r.previousText, &r.lastPicked})
    if (*pointer == index) *pointer = board::kNoText;
}

}  // namespace

bool DeleteText(std::vector<std::uint16_t>& receivers, common::TextHeader& header, std::uint16_t index) {
  common::MarkDirty();
  // A partial removal returns before the comment links, header flags or GIT are touched, since the
  // text still exists.
  if (!RemoveFromConferences(receivers, header, index)) {
    terminal::OutErrPrintf("%s", "Texten ej raderad.\n");
    return false;
  }
  // Both unlinking steps use the header as it was fetched, for the list of comments and for the
  // parent, so they precede the changes to it.
  BreakCommentLinks(header);
  UnlinkFromParent(header, index);
  header.TextFlags |= common::kTextDeleted;
  header.TextFlags2 &= static_cast<std::uint8_t>(~kClearedOnDeletion);
  board::BoardTexts().PutHeader(index, header);
  board::Board().system.git.MarkDeleted(index);
  ForgetInSession(index);
  terminal::OutPrintf("Text %lu raderad.\n", static_cast<unsigned long>(header.Gn));
  return true;
}

}  // namespace kvix::admin
