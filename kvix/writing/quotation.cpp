// kvix/writing/quotation.cpp: quoting a stored text into "MSGTMP".
#include "kvix/writing/quotation.h"

#include <algorithm>
#include <vector>

#include "common/user_record.h"
#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/text/display_name.h"
#include "kvix/writing/edit_text.h"
#include "kvix/terminal/char_tables.h"
#include "kvix/terminal/utf8_charset.h"
#include "platform/file/private_directory.h"

namespace kvix::writing {
namespace {

constexpr std::size_t kPrefixLimit = 25;  // a line's marks and indentation end here
// When a word straddles the wrap point, only the last 19 characters of the full line are searched
// for a break; a longer unbroken run is cut at the width instead.
constexpr std::size_t kQuoteLookBack = 19;
constexpr std::size_t kMaxInitials = 4;
constexpr std::size_t kMarkBlanks = 5;
// Counted from zero with the blanks included: "ABCDEF>" has its ">" at 6 and is a mark, "ABCDEFG>"
// has it at 7 and is not.
constexpr std::size_t kLastMarkPosition = 6;
constexpr char kKludge = '\1';

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Builds the quotation in out_. Run hands each body line to QuoteLine, where StartLine puts the
// prefix into line_ and the rest is added character by character; WriteLine sends a finished line
// to out_, and Continue cuts line_ back to the prefix for the next one. The style is held by
// reference and must outlive the object, which serves a single Run because that moves out_ away.
class Quoter {
 public:
  Quoter(const QuoteStyle& style)
      : style_(style),
        width_(style.externalEditor ? 76 : 75),
        ownMark_(OwnQuoteMark(style.author, style.initials)),
        hasInitials_(ownMark_ != " > ") {}

  std::string Run(std::string_view body) {
    if (style_.externalEditor) Introduction();
    // Without a NUL find returns npos, which min turns into the whole body.
    const std::size_t end = std::min(body.find('\0'), body.size());
    body = body.substr(0, end);
    while (!body.empty()) {
      const std::size_t cr = body.find('\r');
      QuoteLine(body.substr(0, cr));
      if (cr == std::string_view::npos) break;
      // A CR at the very end leaves the body empty here, so it adds no extra line.
      body.remove_prefix(cr + 1);
    }
    return std::move(out_);
  }

 private:
  char Translate(char c) const {
    if (style_.outTable == nullptr) return c;
    // The cast keeps bytes from 80h up from becoming negative indexes where char is signed.
    return static_cast<char>((*style_.outTable)[static_cast<std::uint8_t>(c)]);
  }

  void AppendTranslated(std::string_view text) {
    for (const char c : text)
      if (const char t = Translate(c)) out_.push_back(t);
  }

  void Introduction() {
    AppendTranslated(" * Quoting a message from " + style_.author);
    if (!style_.addressee.empty()) AppendTranslated(" to " + style_.addressee);
    out_ += ".\r\n";
  }

  // The marks and indentation a body line's quoted lines start with; returns
  // what of the body line is left.
  std::string_view StartLine(std::string_view body) {
    newSource_ = true;
    earlierMark_ = false;
    const std::optional<std::size_t> mark = QuoteMarkLength(body);
    if (!mark) {
      line_ = ownMark_;
      std::size_t blanks = 0;
      while (blanks < body.size() && body[blanks] == ' ' && line_.size() < kPrefixLimit) {
        line_.push_back(' ');
        ++blanks;
      }
      // Indentation that reaches the limit is given up: after " > " 22 blanks make 25, and the
      // line falls back to the bare mark.
      if (line_.size() >= kPrefixLimit) line_ = ownMark_;
      // Wrapped lines repeat everything up to here, so they keep the indentation as well.
      prefixLen_ = line_.size();
      return body.substr(blanks);
    }
    earlierMark_ = true;
    // Without initials keep is 2 for " >" or 3 for " > ": "AB> hello" needs the blank, while " AB>
    // hello" brings its own, and both become " > AB> hello".
    std::size_t keep = hasInitials_ ? 0 : 2;
    if (!body.empty() && body.front() != ' ' && *mark < 5) ++keep;
    line_ = ownMark_.substr(0, keep);
    std::size_t used = *mark;
    // Nested marks are taken one after another: "AB> CD> x" gives 3, then 4 for " CD>", and all 7
    // characters join the prefix.
    while (used < kPrefixLimit) {
      const std::optional<std::size_t> next = QuoteMarkLength(body.substr(used));
      if (!next) break;
      used += *next;
    }
    while (used < body.size() && used < kPrefixLimit && body[used] == ' ') ++used;
    line_ += body.substr(0, used);
    // A mark set tight against its text gets a blank, so "AB>hi" becomes "AB> hi"; a mark with
    // nothing after it gets none.
    if (!line_.empty() && line_.back() != ' ' && used < body.size() && used < kPrefixLimit) line_.push_back(' ');
    prefixLen_ = line_.size();
    return body.substr(used);
  }

  void QuoteLine(std::string_view body) {
    std::string_view rest = StartLine(body);
    for (std::size_t i = 0; i < rest.size(); ++i) {
      const char c = rest[i];
      if (line_.size() < width_) {
        if (const char t = Translate(c)) line_.push_back(t);
        continue;
      }
      // The line is full and c is one too many. A blank is dropped here, another break character
      // is kept past the width, and one blank after either is skipped so that the next line does
      // not begin with it.
      if (IsBreakChar(c)) {
        if (c != ' ') line_.push_back(c);
        if (i + 1 < rest.size() && rest[i + 1] == ' ') ++i;
        if (i + 1 >= rest.size()) break;  // the body line ends here
        WriteLine();
        Continue("");
        continue;
      }
      std::string carried;
      // The blanks inside the prefix must not count as breaks, so the search stops at prefixLen_.
      const std::size_t reach = std::max(prefixLen_, line_.size() - std::min(line_.size(), kQuoteLookBack));
      for (std::size_t at = line_.size(); at > reach; --at) {
        if (!IsBreakChar(line_[at - 1])) continue;
        carried = line_.substr(at);
        line_.resize(at);
        break;
      }
      WriteLine();
      Continue(carried);
      if (const char t = Translate(c)) line_.push_back(t);
    }
    WriteLine();
  }

  void Continue(std::string_view carried) {
    // This relies on WriteLine trimming no further than prefixLen_; resize would pad a shorter
    // line_ with NULs.
    line_.resize(prefixLen_);
    line_ += carried;
    newSource_ = false;
    earlierMark_ = false;
  }

  void WriteLine() {
    while (line_.size() > prefixLen_ && line_.back() == ' ') line_.pop_back();
    const std::string_view text = std::string_view(line_).substr(prefixLen_);
    // An unmarked line without text loses even the own mark, while a lone earlier mark such as
    // "AB>" goes on to be written.
    if (text.empty() && !earlierMark_) {
      out_ += "\r\n";
      return;
    }
    std::string shown = line_;
    if (newSource_ && !text.empty()) {
      // The blank of " * Origin:" has already gone into the prefix, so the text starts at the
      // asterisk. Once set, the flag holds for the rest of the body.
      if (text.starts_with("* Origin:") && !style_.showSeenBy) {
        originSeen_ = true;
      } else if (text.front() == kKludge) {
        if (!style_.showKludges) return;
        shown[prefixLen_] = '@';
      } else if (text.starts_with("SEEN-BY") && originSeen_) {
        return;
      }
    }
    out_ += shown;
    out_ += "\r\n";
  }

  const QuoteStyle& style_;
  const std::size_t width_;
  const std::string ownMark_;
  // Must stay declared after ownMark_, which its initialiser reads: members are initialised in
  // declaration order.
  const bool hasInitials_;
  std::string out_;
  std::string line_;
  std::size_t prefixLen_ = 0;
  bool newSource_ = true;
  bool earlierMark_ = false;
  bool originSeen_ = false;
};

}  // namespace

std::optional<std::size_t> QuoteMarkLength(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && line[at] == ' ') {
    if (++at > kMarkBlanks) return std::nullopt;
  }
  if (line.substr(at).starts_with("->")) return at + 2;
  while (at < line.size() && IsAsciiLetter(line[at])) ++at;
  if (at < line.size() && line[at] == '>' && at <= kLastMarkPosition) return at + 1;
  return std::nullopt;
}

std::string OwnQuoteMark(std::string_view author, bool initials) {
  std::string taken;
  std::size_t at = 0;
  while (initials && taken.size() < kMaxInitials) {
    while (at < author.size() && (author[at] == ' ' || author[at] == '-')) ++at;
    // A slash ends the name only where a word would start, so "Sven / Klubben" gives just "S".
    if (at >= author.size() || author[at] == '/') break;
    taken.push_back(author[at]);
    while (at < author.size() && author[at] != ' ' && author[at] != '-') ++at;
  }
  // Quoter compares its mark with this exact string to learn whether there are initials.
  if (taken.empty()) return " > ";
  return " " + taken + "> ";
}

std::string Quotation(std::string_view body, const QuoteStyle& style) { return Quoter(style).Run(body); }

bool WriteQuotation(std::uint16_t index, bool externalEditor, const std::filesystem::path& path) {
  common::TextStore& texts = board::Board().texts;
  common::TextHeader header;
  if (!texts.mGetHeader(index, header, common::kTextHeader)) return false;
  std::string body;
  texts.ReadBody(header, [&](std::span<const std::byte> piece) {
    body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
  const common::UserRecord& me = board::CurrentUser().user.record;
  QuoteStyle style;
  style.externalEditor = externalEditor;
  style.initials = common::HasUserFlag(me, common::UserFlag::kInitials);
  style.showSeenBy = common::HasUserFlag(me, common::UserFlag::kSeenBy);
  style.showKludges = common::HasUserFlag(me, common::UserFlag::kFidonetInfo);
  style.author = text::NameOf(header.Author, 0, false, header.AuthorName);
  if (!header.ToName.empty()) style.addressee = text::NameOf(header.ParentAuthor, 0, false, header.ToName);
  style.outTable = &terminal::ProcessCharTables().outTable;
  const std::string quoted = Quotation(body, style);
  if (!externalEditor || terminal::ProcessCharTables().currentCharset != terminal::kCharsetUtf8)
    return platform::WriteFreshFile(path, quoted);
  // The editor of a UTF-8 user shows and writes UTF-8.
  std::string utf8;
  // Conversion comes last because the wrapping counts bytes, and a character can take several of
  // them in UTF-8.
  terminal::AppendAsUtf8({reinterpret_cast<const std::uint8_t*>(quoted.data()), quoted.size()}, utf8);
  return platform::WriteFreshFile(path, utf8);
}

}  // namespace kvix::writing
