// The commands that act on a whole comment branch or tree of a text (default:
// the current text): "hoppa över" and "hoppa träd" mark it read, "återse gren"
// and "återse träd" mark it unread and start reading it again, "lista gren"
// and "lista träd" list it one line per text the user may read. What holds in
// it is stated in tree_commands.h.
#include "kvix/reading/tree_commands.h"

#include <optional>

#include "common/user.h"
#include "kvix/board/current_user.h"
#include "kvix/board/reading_state.h"
#include "kvix/board/session_tables.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/reading/reading_order.h"
#include "kvix/reading/text_access.h"
#include "kvix/reading/text_list_line.h"
#include "kvix/reading/tree_walk.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/count_text.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

void SayBroken() { terminal::OutLine("Trädet brutet men vi försöker ändå."_cp437); }

// Marks every text read (skip) or unread (re-read) and counts the bits it
// changed; remembers the first text for the re-read.
class MarkingVisitor final : public TreeVisitor {
 public:
  explicit MarkingVisitor(bool read) : read_(read) {}
  void Broken() override { SayBroken(); }
  bool Visit(const VisitedText& text) override {
    if (!first_) first_ = text.index;
    common::User& user = board::CurrentUser().user;
    const bool changed = read_ ? common::MarkRead(user, text.index, text.receivers, /*countIt=*/false,
                                                  board::Tables().counts)
                               : common::MarkUnread(user, text.index, text.receivers, board::Tables().counts);
    if (changed) ++count_;
    return true;
  }
  std::uint32_t Count() const { return count_; }
  std::optional<std::uint16_t> First() const { return first_; }

 private:
  bool read_;
  std::uint32_t count_ = 0;
  std::optional<std::uint16_t> first_;
};

class ListingVisitor final : public TreeVisitor {
 public:
  void Broken() override { SayBroken(); }
  bool Visit(const VisitedText& text) override {
    if (MayReadText(FetchedText{text.header, text.receivers})) {
      PrintListLine(text.header);
      ++count_;
    }
    return true;
  }
  void Ended() override {
    if (count_ == 0) {
      terminal::OutLine("Det finns inga texter i trädet."_cp437);
      return;
    }
    terminal::OutPrintf("\nTrädet består av %s.\n"_cp437, text::CountText(count_, text::kTextWords, true).c_str());
  }

 private:
  std::uint32_t count_ = 0;
};

std::optional<std::uint16_t> TextArgument() {
  int index = -1;
  if (!parser::getArg("L", {&index}) || index < 0) return std::nullopt;
  return static_cast<std::uint16_t>(index);
}

}  // namespace

void SkipOrRereadCommand(std::uint16_t arg) {
  const bool skip = arg < 2;
  const TreeMode mode = (arg % 2 == 0) ? TreeMode::kBranch : TreeMode::kTree;
  const std::optional<std::uint16_t> index = TextArgument();
  if (!index) return;
  MarkingVisitor visitor(/*read=*/skip);
  WalkTree(*index, mode, visitor);
  const std::string counted = text::CountText(visitor.Count(), text::kTextWords, true);
  if (skip) {
    if (visitor.Count() == 0) terminal::OutLine("Hoppade inte över några texter."_cp437);
    else terminal::OutPrintf("Hoppade över %s.\n"_cp437, counted.c_str());
    return;
  }
  if (visitor.Count() == 0) terminal::OutLine("Oläste inte några texter."_cp437);
  else terminal::OutPrintf("Oläste %s.\n"_cp437, counted.c_str());
  board::ResetReading(/*resetPosition=*/true);
  if (visitor.First()) ShowText(*visitor.First(), DisplayRequest{}, /*markRead=*/true);
}

void ListTreeCommand(std::uint16_t arg) {
  const std::optional<std::uint16_t> index = TextArgument();
  if (!index) return;
  ListingVisitor visitor;
  WalkTree(*index, arg == 1 ? TreeMode::kBranch : TreeMode::kTree, visitor);
}

}  // namespace kvix::reading
