// toss/parse_node.h: the FidoNet address parser of SEEN-BY, PATH, MSGID and
// origin lines. The address is updated in place, so a field the text does not
// name keeps its earlier value: in "201/100 200" the bare 200 keeps net 201.
#pragma once

#include <string_view>

#include "common/fido_setup.h"

namespace toss {

using common::FidoAddress;

// Digits ended by ":" set the zone, by "/" the net, by "." the node (the
// digits after it are the point), by the end of the text the node (or the
// point after a "."). A leading "." announces a point. Any other character
// logs "ParseNode error" with the rest of the text and parsing goes on at the
// next digit.
void ParseNode(std::string_view text, FidoAddress& address);

}  // namespace toss
