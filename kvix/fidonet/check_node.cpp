// kvix/fidonet/check_node.cpp: the lookup's answer shown to the writer, the
// question for an unlisted destination, the choice of own address.
#include "kvix/fidonet/check_node.h"

#include <string>

#include "kvix/board/board_data.h"
#include "kvix/board/dos_path.h"
#include "kvix/fidonet/nodelist_line.h"
#include "kvix/parser/dialogues.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/format.h"
#include "kvix/text/text_case.h"
#include "platform/console/cp437_literal.h"

namespace kvix::fidonet {
namespace {

using namespace platform::cp437_literals;
namespace term = terminal;

// A destination is looked up in the nodelist, the answer is kept in the session's record and
// shown, and an own address is then picked if the caller has none. The picking rates each own
// address against the destination: another zone gives 0, the same zone 3, the same net 5 and the
// same node 6. The network name from the lookup matters only when no own address shares the zone,
// so the lookup has to come first.
int Score(const common::AkaAddress& own, const Address& to) {
  if (own.zone != to.zone) return 0;
  if (own.net != to.net) return 3;
  return own.node == to.node ? 6 : 5;
}

}  // namespace

// One record for the whole process, built at the first call; callers get a reference and change it
// in place.
Destination& SessionDestination() {
  static Destination destination;
  return destination;
}

int LookupNode(const Address& address, NodeLine& result) {
  LookupReports reports;
  reports.error = [](const std::string& text) { term::OutErrPrintf("%s", text.c_str()); };
  reports.searching = [] { term::OutStr("Vänta..."_cp437); };
  // The carriage return puts the cursor back at the start of the line, so the next output
  // overwrites the waiting text.
  reports.searched = [] { term::OutChar('\r'); };
  const std::string& dir = board::Board().system.record.NodelistDir;
  return LookupNode(address, ".", board::DirectorySetting(dir), result, reports);
}

std::uint8_t ChooseOwnAddress(const common::SystemRecord& system, const Address& address,
                              const std::string& networkName, bool zoneKnown) {
  // AkaCount comes from the stored record, so it is capped at the array's size before it is used
  // as a bound.
  const std::size_t count = std::min<std::size_t>(system.AkaCount, common::kMaxAkas);
  int best = 0;
  std::uint8_t index = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int score = Score(system.Aka[i], address);
    // Strictly greater, so the earliest of equal matches wins. For 2:201/5 and own addresses
    // 2:205/1, 2:201/1 and 2:201/9 the scores are 3, 5 and 5, and index 1 is chosen.
    if (score > best) {
      best = score;
      index = static_cast<std::uint8_t>(i);
    }
  }
  if (best > 0 || !zoneKnown) return index;
  for (std::size_t i = 0; i < count; ++i)
    if (text::StrICmp(system.AkaNetName[i], networkName) == 0) return static_cast<std::uint8_t>(i);
  return 0;
}

bool CheckNode(const Address& address, std::uint8_t& ownAddress, bool ask) {
  Destination& d = SessionDestination();
  const int r = LookupNode(address, d.node);
  bool yes = false;
  if (r == kNodeFound) {
    // The flags are set only for a node that was found; after a failed lookup they keep their
    // former value.
    d.flags = NodeFlags(d.node.line);
    term::OutPrintf("%d:%d/%d.%d, ", address.zone, address.net, address.node, address.point);
    term::OutStr(NodelistField(d.node.line, 2));
    term::OutNewline();
    yes = true;
  } else {
    if (r == kZoneNotListed) term::OutErrPrintf("%s", "Okänd zon.\n"_cp437);
    if (r == kNetNotListed) term::OutErrPrintf("%s", "Okänt nät.\n"_cp437);
    term::OutNewline();
    if (ask) {
      const std::string question = text::Format("%d:%d/%d.%d finns inte i nodlistan, vill du skicka brevet ändå?"_cp437,
                                                address.zone, address.net, address.node, address.point);
      yes = parser::YesNo(question, 1, 1) == 1;
    }
  }
  // An own address other than 0 is the caller's choice and stays. For an unknown zone the network
  // name is left out of the choice.
  if (yes && ownAddress == 0)
    ownAddress = ChooseOwnAddress(board::Board().system.record, address, d.node.networkName, r != kZoneNotListed);
  return yes;
}

}  // namespace kvix::fidonet
