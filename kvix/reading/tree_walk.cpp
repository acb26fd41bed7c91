// The walk over a comment tree or one branch of it, behind "hoppa", "återse
// gren/träd", "lista gren/träd" and "återse första". What holds in it is
// stated in tree_walk.h.
#include "kvix/reading/tree_walk.h"

#include "common/text_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/reading/text_access.h"
#include "kvix/terminal/process_output.h"

namespace kvix::reading {
namespace {

bool Aborted() { return terminal::ProcessOutput().State().outputAborted; }

struct Climb {
  std::int32_t reached = -1;  // -1: aborted
  bool broken = false;
};

Climb ClimbToRoot(std::uint16_t index) {
  Climb climb;
  std::uint16_t at = index;
  const std::uint32_t steps = board::Board().system.record.TextCount;
  for (std::uint32_t step = 0; step <= steps; ++step) {
    if (Aborted()) return climb;
    const std::optional<FetchedText> text = FetchText(at);
    if (!text || text->header.ToName.empty()) break;
    const std::uint16_t parent = text->header.Parent;
    if (parent == common::kNoParent || TextGone(parent)) {
      climb.broken = true;
      break;
    }
    // Parents are older than their comments; a link forward or to itself
    // is damage, and the text is taken as the top of what can be walked.
    if (parent >= at) break;
    at = parent;
  }
  climb.reached = at;
  return climb;
}

}  // namespace

std::int32_t TreeRoot(std::uint16_t index) { return ClimbToRoot(index).reached; }

void WalkTree(std::uint16_t index, TreeMode mode, TreeVisitor& visitor) {
  std::uint16_t start = index;
  if (mode == TreeMode::kTree) {
    const Climb climb = ClimbToRoot(index);
    if (climb.reached < 0) return visitor.Ended();
    start = static_cast<std::uint16_t>(climb.reached);
    if (climb.broken) visitor.Broken();
  }
  std::vector<bool> seen(board::Board().system.record.TextCount, false);
  std::vector<std::uint16_t> stack{start};
  while (!stack.empty() && !Aborted()) {
    const std::uint16_t at = stack.back();
    stack.pop_back();
    if (TextGone(at) || seen[at]) continue;
    seen[at] = true;
    common::TextHeader header;
    std::vector<std::uint16_t> receivers, comments;
    if (!board::BoardTexts().mGetHeader(at, header, common::kTextHeader | common::kTextReceivers | common::kTextComments,
                                        &receivers, &comments))
      continue;
    if (!visitor.Visit(VisitedText{at, header, receivers, comments})) continue;
    for (std::uint16_t comment : comments) {
      if (stack.size() >= kTreeStackSize) break;
      stack.push_back(comment);
    }
  }
  visitor.Ended();
}

}  // namespace kvix::reading
