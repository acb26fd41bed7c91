// The questions every reading command asks of a text index before it acts on
// it: is the text still there, has the user read it, may the user read it.
// What holds in it is stated in text_access.h.
#include "kvix/reading/text_access.h"

#include "common/text_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"

namespace kvix::reading {

bool TextGone(std::int32_t index) {
  const board::BoardData& b = board::Board();
  if (index < 0 || static_cast<std::uint32_t>(index) >= b.system.record.TextCount) return true;
  if (static_cast<std::size_t>(index) >= b.system.git.Capacity()) return true;
  return b.system.git.GitNumber(static_cast<std::size_t>(index)).deleted;
}

bool TextIsRead(std::uint32_t index) {
  const auto& bits = board::CurrentUser().user.readBits;
  return bits && bits->IsRead(index);
}

std::optional<FetchedText> FetchText(std::uint16_t index) {
  if (TextGone(index)) return std::nullopt;
  FetchedText text;
  if (!board::BoardTexts().mGetHeader(index, text.header, common::kTextHeader | common::kTextReceivers,
                                      &text.receivers))
    return std::nullopt;
  return text;
}

bool MayReadText(const FetchedText& text) {
  const board::CurrentUserState& who = board::CurrentUser();
  return board::BoardTexts().MayRead(who.number, who.user.record.Level, text.header, text.receivers);
}

bool MayReadText(std::uint16_t index) {
  const std::optional<FetchedText> text = FetchText(index);
  return text && MayReadText(*text);
}

}  // namespace kvix::reading
