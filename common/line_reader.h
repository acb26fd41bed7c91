// common/line_reader.h: reading the lines of configuration and list files.
// A line ends at a line feed (consumed, not stored) or at the end of the file;
// carriage returns are dropped wherever they stand, so CR LF and LF files read
// alike. A line longer than the limit is cut; the rest of it is consumed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "platform/file/stream.h"

namespace common {

struct TextLine {
  std::string text;       // at most `limit` characters, carriage returns removed
  std::size_t consumed;   // characters read before the line feed, CRs included
};

// nullopt when the stream is already at its end.
std::optional<TextLine> fGetLine(platform::Stream& stream, std::size_t limit);

}  // namespace common
