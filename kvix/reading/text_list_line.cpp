// kvix/reading/text_list_line.cpp: the text list line and its filter. The
// line is built column by column so that the subject gets exactly the room
// the columns before it left within the 70 characters.
#include "kvix/reading/text_list_line.h"

#include <algorithm>
#include <cstdio>

#include "common/text_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/parser/word_match.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "kvix/text/text_case.h"

namespace kvix::reading {
namespace {

// Prints a stored text as one coloured line if it passes a filter. A listing parses its argument
// once with ParseListFilter and hands the result to ListLine with one index after another.
// ListLine checks the index, fetches the header, tests the filter and prints, giving up at the
// first step that fails. No state is kept here between calls.
constexpr int kNumberColour = 13;
constexpr int kAuthorColour = 14;
constexpr int kParentColour = 15;
constexpr int kSubjectColour = 16;

// Used on both the filter text and the subject, so that both sides are folded alike.
std::string Lowered(std::string_view text) {
  std::string s(text);
  text::LowerString(s, s.size());
  return s;
}

bool IsStoredText(std::uint16_t index) {
  const board::BoardData& b = board::Board();
  // The range test guards the GitNumber lookup and must stay on its left.
  return index < b.system.record.TextCount && !b.system.git.GitNumber(index).deleted;
}

}  // namespace

ListFilter ParseListFilter(std::string_view argument) {
  ListFilter filter;
  if (argument.empty()) return filter;
  // "<sysop" becomes kFrom with "sysop", its case kept for StrMatch. The empty argument has
  // already returned, so front() is valid.
  if (argument.front() == '<' || argument.front() == '>') {
    filter.kind = argument.front() == '<' ? ListFilter::Kind::kFrom : ListFilter::Kind::kTo;
    filter.text = std::string(argument.substr(1));
    return filter;
  }
  filter.kind = ListFilter::Kind::kSubject;
  filter.text = Lowered(argument);
  return filter;
}

bool PassesFilter(const common::TextHeader& header, const ListFilter& filter) {
  switch (filter.kind) {
    case ListFilter::Kind::kNone: return true;
    case ListFilter::Kind::kFrom: return parser::StrMatch(header.AuthorName, filter.text);
    case ListFilter::Kind::kTo: return parser::StrMatch(header.ToName, filter.text);
    // Only the subject is lowered here; a kSubject filter built without ParseListFilter must hold
    // lower-case text or it misses.
    case ListFilter::Kind::kSubject: return Lowered(header.Subject).find(filter.text) != std::string::npos;
  }
  return false;
}

// 850 gives "  850B " and 12345 gives "12.34kB", both 7 wide, so the author column lines up.
std::string SizeColumn(std::uint32_t size) {
  char buffer[32];
  if (size < 1000) std::snprintf(buffer, sizeof buffer, "%5uB ", static_cast<unsigned>(size));
  else
    std::snprintf(buffer, sizeof buffer, "%2u.%02ukB", static_cast<unsigned>(size / 1000),
                  static_cast<unsigned>(size % 1000 / 10));
  return buffer;
}

void PrintListLine(const common::TextHeader& header) {
  char number[16];
  std::snprintf(number, sizeof number, "%6lu ", static_cast<unsigned long>(header.Gn));
  const std::string size = SizeColumn(header.BodyLength);
  const std::string author = " " + text::NameOf(header.Author, kListNameLength, false, header.AuthorName) + " ";
  std::string parent;
  if (!header.ToName.empty())
    parent = ">> " + text::NameOf(header.ParentAuthor, kListNameLength, false, header.ToName) + " ";
  // The final 1 is the blank before the subject. With a six-digit number and two 20-character
  // names this is 7 + 7 + 22 + 24 + 1 = 61, which leaves 9 characters for the subject.
  const std::size_t used = std::string_view(number).size() + size.size() + author.size() + parent.size() + 1;
  // The sizes are unsigned, so a plain subtraction would wrap to a huge room once the columns pass
  // 70.
  const std::size_t room = kListLineWidth > used ? kListLineWidth - used : 0;
  const std::string subject = header.Subject.substr(0, std::min(room, header.Subject.size()));

  terminal::SetColour(kNumberColour);
  terminal::OutStr(number);
  terminal::OutStr(size);
  terminal::SetColour(kAuthorColour);
  terminal::OutStr(author);
  if (!parent.empty()) {
    terminal::SetColour(kParentColour);
    terminal::OutStr(parent);
  }
  terminal::SetColour(kSubjectColour);
  terminal::OutStr(" ");
  terminal::OutStr(subject);
  // Resets the colour before the line ends, so what is printed next does not inherit the
  // subject's.
  terminal::SetColour(terminal::kSlotNormal);
  terminal::OutNewline();
}

bool ListLine(std::uint16_t index, const ListFilter& filter) {
  if (!IsStoredText(index)) return false;
  common::TextHeader header;
  if (!board::BoardTexts().mGetHeader(index, header, common::kTextHeader)) return false;
  if (!PassesFilter(header, filter)) return false;
  PrintListLine(header);
  return true;
}

}  // namespace kvix::reading
