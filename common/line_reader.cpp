// common/line_reader.cpp: reading one text line from a stream. The count of
// bytes consumed includes what was cut and the dropped carriage returns, but
// not the line feed.
#include "common/line_reader.h"

namespace common {

std::optional<TextLine> fGetLine(platform::Stream& stream, std::size_t limit) {
  std::optional<unsigned char> c = stream.GetByte();
  if (!c) return std::nullopt;
  TextLine line{{}, 0};
  for (; c && *c != '\n'; c = stream.GetByte()) {
    ++line.consumed;
    if (*c == '\r') continue;
    if (line.text.size() < limit) line.text.push_back(static_cast<char>(*c));
  }
  return line;
}

}  // namespace common
