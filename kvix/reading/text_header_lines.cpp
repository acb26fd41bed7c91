// kvix/reading/text_header_lines.cpp: the long, short and netmail forms of a
// text's header, piece by piece (see the header for the forms).
#include "kvix/reading/text_header_lines.h"

#include <string_view>

#include "common/text_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/text/date_text.h"
#include "kvix/text/display_name.h"
#include "kvix/text/format.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

// Turns a text's header into a run of coloured pieces. BuildHeaderLines picks one of four top
// layouts from the netmail and imported flags and the asked form, adds the receiver lines and the
// subject, and moves the result out of the Builder. Every step appends through Builder::Add, so
// the order of the calls is the order of the words. The steps that show a commented text also ask
// the board for its number and whether it was written anonymously.
constexpr int kNormal = 0;
constexpr int kHigh = 1;
constexpr std::uint16_t kFileAttach = 0x0010;
constexpr std::uint16_t kFileRequest = 0x0800;

bool IsAnonymous(const common::TextHeader& h) { return (h.TextFlags & common::kTextAnonymous) != 0; }
bool IsFileMail(const common::TextHeader& h) { return (h.FidoAttr & (kFileAttach | kFileRequest)) != 0; }

// A `Parent` that names a stored text: a damaged link beyond the store is
// read as no link at all.
bool HasStoredParent(const common::TextHeader& h) {
  // The count is exclusive: with 500 texts in the store, 499 still names a parent and 500 does
  // not. A deleted parent passes, so its number can still be shown.
  return h.Parent != common::kNoParent && h.Parent < board::Board().system.record.TextCount;
}

bool ParentIsAnonymous(const common::TextHeader& h) {
  // The range check must come first, since GitNumber and the header read both take the index as it
  // stands.
  if (!HasStoredParent(h) || board::Board().system.git.GitNumber(h.Parent).deleted) return false;
  common::TextHeader parent;
  if (!board::BoardTexts().mGetHeader(h.Parent, parent, common::kTextHeader)) return false;
  return IsAnonymous(parent);
}

// The second cut applies whatever `maximum` is, also for the 0 of the long form. A name shorter
// than the cut, even an empty one, passes through it whole.
std::string NameUnder(std::string_view written, std::size_t maximum) {
  return text::ShortenName(written, maximum).substr(0, text::kDisplayNameCut);
}

std::string AuthorOf(const common::TextHeader& h, std::size_t maximum) {
  // This case must be taken before NameOf, which is handed the author's number and could show the
  // board's name for it.
  if (IsAnonymous(h)) return NameUnder(h.AuthorName, maximum);
  return text::NameOf(h.Author, maximum, true, h.AuthorName);
}

std::size_t NameLengthFor(HeaderForm form) { return form == HeaderForm::kLong ? 0 : kShortNameLength; }

// `ToName` holds the commented text's author as the comment was written:
// the name for an author outside the board, and the only name an anonymous
// text may be shown under.
std::string ParentAuthorOf(const common::TextHeader& h, std::size_t maximum) {
  if (ParentIsAnonymous(h)) return NameUnder(h.ToName, maximum);
  return text::NameOf(h.ParentAuthor, maximum, true, h.ToName);
}

// Zone 2, net 201, node 5 gives "(2:201/5)"; with point 3 it gives "(2:201/5.3)". A point of 0 is
// left out.
std::string AddressText(const common::TextHeader::Address& a) {
  std::string s = text::Format("(%d:%d/%d", a.zone, a.net, a.node);
  if (a.point != 0) s += text::Format(".%d", a.point);
  return s + ")";
}

// Collects the pieces of one header. It keeps references, so the header and the request must
// outlive it. The form is passed apart from the request because netmail overrides it; steps here
// must ask Long(), not request_.form.
class Builder {
 public:
  Builder(const common::TextHeader& header, const HeaderRequest& request, HeaderForm form)
      : h_(header), request_(request), form_(form) {}

  // Joins text to the last piece when the slot is the same, so two neighbouring pieces always
  // differ in slot. "Text 12 ", the date and the size thus end up as one normal piece before the
  // highlighted author.
  void Add(int slot, std::string_view text) {
    if (!lines_.pieces.empty() && lines_.pieces.back().slot == slot) {
      lines_.pieces.back().text += text;
      return;
    }
    lines_.pieces.push_back(HeaderPiece{slot, std::string(text)});
  }

  bool Long() const { return form_ == HeaderForm::kLong; }
  std::size_t NameLength() const { return NameLengthFor(form_); }
  bool Stored() const { return request_.index != kUnstoredText; }
  std::string Date() const { return text::DateTextAt(h_.Written, request_.now, request_.isoDates); }

  void NumberAndDate(bool withDate) {
    if (Stored()) Add(kNormal, text::Format("Text %ld ", static_cast<long>(h_.Gn)));
    if (withDate) Add(kNormal, Date() + " ");
    Add(kNormal, SizeText(h_.BodyLength, false) + " / ");
  }

  // A filled `ToName` makes the text a comment, not `Parent`. When the link is missing or damaged
  // the line stays and just loses the number: "Kommentar till text av <name>".
  void CommentLine() {
    if (h_.ToName.empty()) return;
    Add(kNormal, "Kommentar till text ");
    if (HasStoredParent(h_))
      Add(kNormal, text::Format("%ld ", static_cast<long>(board::BoardTexts().l2Global(h_.Parent))));
    Add(kNormal, "av " + ParentAuthorOf(h_, 0) + "\n");
  }

  void ImportedNetmail() {
    NumberAndDate(true);
    Add(kHigh, AuthorOf(h_, 0) + " " + AddressText(h_.FidoAddr));
    Add(kNormal, "\n");
    CommentLine();
  }

  void NetmailWrittenHere() {
    NumberAndDate(true);
    Add(kHigh, AuthorOf(h_, 0) + "\n");
    // The request bit is tested first, so mail with both bits set reads "File request".
    if (h_.FidoAttr & kFileRequest) Add(kNormal, "File request");
    else if (h_.FidoAttr & kFileAttach) Add(kNormal, "File attach");
    else Add(kNormal, "Nätbrev till "_cp437 + h_.ToName + " " + AddressText(h_.FidoAddr));
    Add(kNormal, "\n");
    // `ToName` is the addressee in this layout, so CommentLine would take every letter for a
    // comment; the stored parent decides instead, and no author is named.
    if (HasStoredParent(h_))
      Add(kNormal, text::Format("Kommentar till text %ld\n",
                                  static_cast<long>(board::BoardTexts().l2Global(h_.Parent))));
  }

  void LongTop() {
    NumberAndDate(!IsAnonymous(h_));
    Add(kHigh, AuthorOf(h_, 0) + "\n");
    CommentLine();
  }

  // A stored text numbered 812 with 2345 bytes starts "812 (2.34kB) ", followed by the date unless
  // it is anonymous. As in the long form, the parent's number is dropped without a stored parent
  // while its author is still named.
  void ShortTop() {
    if (Stored()) Add(kNormal, text::Format("%ld ", static_cast<long>(h_.Gn)));
    Add(kNormal, "(" + SizeText(h_.BodyLength, true) + ") ");
    if (!IsAnonymous(h_)) Add(kNormal, Date() + " ");
    Add(kHigh, AuthorOf(h_, kShortNameLength));
    if (!h_.ToName.empty()) {
      Add(kNormal, " >> ");
      if (HasStoredParent(h_))
        Add(kNormal, text::Format("%ld / ", static_cast<long>(board::BoardTexts().l2Global(h_.Parent))));
      Add(kHigh, ParentAuthorOf(h_, kShortNameLength));
    }
    Add(kNormal, "\n");
  }

  void Receivers(std::span<const std::uint16_t> receivers) {
    for (std::size_t i = 0; i < receivers.size(); ++i) {
      const std::uint16_t entry = receivers[i];
      const std::uint16_t number = common::ReceiverNumber(entry);
      const bool copy = (entry & common::kReceiverCopy) != 0;
      std::string line = copy ? (Long() ? "Kopia    :" : "K:") : (Long() ? "Mottagare:" : "M:");
      line += " ";
      // The short form shortens the names of users; a conference keeps its name.
      line += number >= common::kFirstConference
                  ? text::ConfNameOf(board::CurrentUser().number, number, 0, true)
                  : text::NameOf(number, NameLength(), true, "");
      if (entry & common::kReceiverRead) {
        // An entry already marked read never becomes readerEntry, and a later match does not
        // replace the first. The value is a position in `receivers`, not in the pieces.
        line += " (läst)"_cp437;
      } else if (request_.reader != 0 && number == request_.reader && !lines_.readerEntry) {
        lines_.readerEntry = i;
      }
      Add(kNormal, line + "\n");
    }
  }

  void Subject() {
    if (!Stored()) return;
    const std::string label = IsFileMail(h_) ? "Filer : " : Long() ? "Ärende: "_cp437 : "=> ";
    Add(kNormal, label);
    Add(kHigh, h_.Subject + "\n");
    // CP437 has one byte per character, so the sizes count columns: "Ärende: " is 8, and a subject
    // of 10 gets 18 dashes.
    if (request_.dashLine) Add(kNormal, std::string(h_.Subject.size() + label.size(), '-') + "\n");
    Add(kNormal, "\n");
  }

  // Leaves the builder without its lines, so it must be the last call.
  HeaderLines Take() { return std::move(lines_); }

 private:
  const common::TextHeader& h_;
  const HeaderRequest& request_;
  HeaderForm form_;
  HeaderLines lines_;
};

}  // namespace

HeaderLines BuildHeaderLines(const common::TextHeader& header,
                             std::span<const std::uint16_t> receivers, const HeaderRequest& request) {
  const bool netmail = (header.TextFlags & common::kTextNetmail) != 0;
  // Forcing the form here also gives netmail the long labels and full names in Receivers and
  // Subject, which are shared by all layouts.
  Builder b(header, request, netmail ? HeaderForm::kLong : request.form);
  if (!netmail) {
    if (request.form == HeaderForm::kLong) b.LongTop();
    else b.ShortTop();
  } else if (header.TextFlags & common::kTextImported) {
    b.ImportedNetmail();
  } else {
    b.NetmailWrittenHere();
  }
  b.Receivers(receivers);
  b.Subject();
  return b.Take();
}

std::string AuthorNameOf(const common::TextHeader& header, HeaderForm form) {
  return AuthorOf(header, NameLengthFor(form));
}

std::string SizeText(std::uint32_t bytes, bool alwaysKilobytes) {
  if (bytes < 1000 && !alwaysKilobytes) return text::Format("%u bytes", bytes);
  // A kilobyte is 1000 bytes here and the decimals are cut, not rounded: 12345 gives 12 and 345 /
  // 10 = 34, so "12.34kB".
  return text::Format("%u.%02ukB", bytes / 1000, (bytes % 1000) / 10);
}

std::string PlainText(std::span<const HeaderPiece> pieces) {
  std::string text;
  for (const HeaderPiece& p : pieces) text += p.text;
  return text;
}

}  // namespace kvix::reading
