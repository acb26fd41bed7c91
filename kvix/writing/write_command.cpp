// kvix/writing/write_command.cpp: receivers, addressee and rights of a new
// text, by the command that starts it; for netmail also the destination,
// checked against the nodelist, and the own address it goes out from.
#include "kvix/writing/write_command.h"

#include <string>
#include <vector>

#include "common/conference_record.h"
#include "common/conference_store.h"
#include "common/user_record.h"
#include "kvix/board/anonymous_name.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_store.h"
#include "kvix/board/current_user.h"
#include "kvix/board/program_settings.h"
#include "kvix/board/session_tables.h"
#include "kvix/fidonet/check_node.h"
#include "kvix/fidonet/fido_address.h"
#include "kvix/fidonet/nodelist_line.h"
#include "kvix/parser/line_editor.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/terminal/process_output.h"
#include "kvix/writing/compose_text.h"
#include "kvix/writing/receiver_steps.h"
#include "kvix/writing/subject_prompt.h"
#include "platform/console/cp437_literal.h"

namespace kvix::writing {
namespace {

using namespace platform::cp437_literals;
namespace term = terminal;

constexpr std::uint8_t kLevelWritesToAll = 3;  // below: letters to the sysop only
constexpr std::uint16_t kSysop = 1;
// Letter clears this bit from the number the argument gives before it compares or stores it:
// 0x8001 becomes 1 and matches kSysop.
constexpr std::uint16_t kAddresseeFlag = 0x8000;
constexpr std::size_t kToNameLimit = 35;
constexpr std::size_t kFilesLimit = 71;
constexpr std::size_t kAddressInput = 79;
constexpr std::string_view kNetmailNameChars = " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789/()+&<>_':;!=.-";

std::uint16_t Me() { return board::CurrentUser().number; }
const common::UserRecord& MyRecord() { return board::CurrentUser().user.record; }

// Room is tested once, before the writer is asked for anything. With a capacity of 100, a count of
// 99 still lets a text start and 100 refuses it.
bool StoreFull() {
  const common::SystemRecord& s = board::Board().system.record;
  return s.TextCount >= s.GitCapacity;
}

// An empty name or one beginning with "(" marks a number that can no longer receive anything. The
// empty test must come first, since front() needs at least one character.
bool IsLiveName(std::uint16_t number) {
  const std::string& name = board::Board().names.Name(number);
  return !name.empty() && name.front() != '(';
}

// Loads only the record part of the conference. A failed load gives nullopt, which callers treat
// as no special case: a comment keeps its receiver and a text keeps its author.
std::optional<common::ConferenceRecord> Conference(std::uint16_t number) {
  common::ConferenceRecord conf;
  if (board::BoardConferences().LoadConf(number, conf, common::kConfRecord) != 0) return std::nullopt;
  return conf;
}

bool InConference(Composition& c) {
  int target = -1;
  if (!parser::getArg("A", {&target})) return false;
  // The target was preset to -1, so a value still negative here means the current conference. A
  // result of 0 adds no receiver but is no refusal: WriteCommand then warns and goes on.
  if (target < 0) target = board::Tables().currentConf;
  if (target > 0) c.receivers.push_back(static_cast<std::uint16_t>(target));
  return true;
}

bool Letter(Composition& c) {
  int target = -1;
  if (!parser::getArg("b", {&target})) return false;
  // The flag has to go before the level check, or a letter to the sysop could fail the comparison
  // with kSysop.
  const auto addressee = static_cast<std::uint16_t>(target & ~kAddresseeFlag);
  const std::uint8_t level = MyRecord().Level;
  if (level < kLevelWritesToAll && addressee != kSysop) {
    term::OutErrPrintf("%s", "Du har bara rätt att skriva brev till Sysop.\n"_cp437);
    return false;
  }
  // Levels 0 and 1 get no copy in their own mailbox; level 2 gets one but may still write only to
  // the sysop. At level 5, a letter from user 2 to user 3 gives {2, 3}.
  if (level > 1) c.receivers.push_back(Me());
  c.receivers.push_back(addressee);
  return true;
}

// A comment goes where the commented text went, or where a conference's
// comment link sends its comments.
std::vector<std::uint16_t> CommentReceivers(const std::vector<std::uint16_t>& parentReceivers) {
  std::vector<std::uint16_t> out;
  for (const std::uint16_t entry : parentReceivers) {
    // The number is separated from its copy mark for the lookup, and the mark is put back when the
    // entry is stored. A copy entry for 513 whose comment link is 514 thus becomes a copy entry
    // for 514.
    std::uint16_t number = common::ReceiverNumber(entry);
    if (number >= common::kFirstConference) {
      // The link is followed one step only, so a link on the linked conference has no effect here.
      // A link to a conference without a live name is ignored, and the comment stays where its
      // parent is.
      if (const auto conf = Conference(number); conf && conf->CommentLink != 0 && IsLiveName(conf->CommentLink))
        number = conf->CommentLink;
    }
    out.push_back(static_cast<std::uint16_t>(number | (entry & common::kReceiverCopy)));
  }
  return out;
}

// Serves both comments and personal replies. It fills the header from the parent, then takes one
// of two ways: as netmail with the parent's address, or as a local text to the parent's receivers
// or its author.
bool Reply(Composition& c, std::uint16_t code) {
  int parent = -1;
  if (!parser::getArg("L", {&parent}) || parent < 0) return false;
  c.header.Parent = static_cast<std::uint16_t>(parent);
  c.header.TextFlags |= common::kTextIsReply;
  common::TextHeader ph;
  std::vector<std::uint16_t> parentReceivers;
  common::TextStore& texts = board::Board().texts;
  if (!texts.mGetHeader(c.header.Parent, ph, common::kTextHeader | common::kTextReceivers, &parentReceivers))
    return false;
  // The reading right is checked before the parent's author and subject are copied, so a text the
  // writer may not read gives nothing away through the reply.
  if (!texts.MayRead(Me(), MyRecord().Level, ph, parentReceivers)) {
    term::OutErrPrintf("%s", "Du har inte rätt att läsa texten.\n"_cp437);
    return false;
  }
  // 0 stands for an author who cannot receive a reply, either anonymous or deleted. Comments go on
  // regardless, while a local personal reply is refused further down.
  c.header.ParentAuthor = ph.Author != 0 && IsLiveName(ph.Author) ? ph.Author : 0;
  c.header.ToName = ph.AuthorName;
  c.header.Subject = ph.Subject;
  const bool netmailParent = (ph.TextFlags & common::kTextNetmail) != 0;
  const bool importedParent = (ph.TextFlags & common::kTextImported) != 0;
  // A comment on an imported text that is not netmail stays an ordinary comment, but a personal
  // reply to it must leave the board, because its author has no mailbox here.
  if ((code == kWriteComment && netmailParent) || (code == kWritePersonalReply && (netmailParent || importedParent))) {
    // Such a reply is a netmail, which goes out through the netmail commands.
    if (code == kWriteComment) {
      c.receivers = CommentReceivers(parentReceivers);
      c.receiversFromParent = true;
      c.header.TextAka = ph.TextAka;
      // A netmail written on this board was addressed to someone elsewhere. A comment on it
      // continues to that same person, so the parent's addressee replaces the parent's author.
      if (!importedParent) {
        c.header.ToName = ph.ToName;
        c.header.ParentAuthor = 0;
      }
    }
    if (!common::HasPrivilege(MyRecord(), common::Privilege::kNetmail)) {
      term::OutErrPrintf("%s", "Du har inte rätt att skriva nätbrev.\n"_cp437);
      return false;
    }
    c.header.FidoAddr = ph.FidoAddr;
    if (!fidonet::CheckNode(c.header.FidoAddr, c.header.TextAka, true)) return false;
    c.header.TextFlags |= common::kTextNetmail;
    term::OutNewline();
    if (code == kWriteComment) {
      // The parent may have had no receivers; the writer's own mailbox then keeps the comment from
      // ending up without one.
      if (c.receivers.empty()) c.receivers.push_back(Me());
      return true;
    }
    // A reply to an imported text has no author here to receive it.
    if (importedParent) {
      c.receivers = {Me()};
      return true;
    }
  }
  if (code == kWriteComment) {
    c.receivers = CommentReceivers(parentReceivers);
    c.receiversFromParent = true;
    return true;
  }
  if (c.header.ParentAuthor == 0) {
    term::OutErrPrintf("%s", (ph.TextFlags & common::kTextAnonymous) ? "Författaren är anonym.\n"_cp437
                                                                        : "Användaren raderad.\n"_cp437);
    return false;
  }
  // For a reply to one's own text both entries are the same number. The list is passed on like
  // that, and the stored text has the mailbox once.
  c.receivers = {Me(), c.header.ParentAuthor};
  return true;
}

// The name a netmail is addressed to: letters, digits and a few signs, and
// not beginning like a number or a deleted user.
bool ValidNetmailName(std::string_view name) {
  // The search compares single bytes, so the Swedish letters are given in the board's character
  // set. The set is built on the first call and then reused.
  static const std::string allowed = std::string(kNetmailNameChars) + "ÅÄÖåäöÉéÜü"_cp437;
  // Digits are allowed later in a name but not first, which keeps names apart from addresses:
  // "R2D2" passes, "2D" does not.
  if (name.empty() || name.front() == '(' || (name.front() >= '0' && name.front() <= '9')) return false;
  return name.find_first_not_of(allowed) == std::string_view::npos;
}

// Both netmail commands call this before an address is parsed, so the header starts from the
// board's first own address with point 0. The writer's mailbox is the only local receiver.
void DefaultDestination(Composition& c) {
  const common::SystemRecord& s = board::Board().system.record;
  const common::AkaAddress& own = s.Aka[0];
  c.header.FidoAddr = {own.zone, own.net, own.node, 0};
  c.header.TextFlags |= common::kTextNetmail;
  c.receivers = {Me()};
}

// Asks for the destination until one is accepted; false: the writer gave up
// or typed no address.
bool AskAddress(Composition& c) {
  while (true) {
    std::string typed;
    if (parser::Getln(typed, kAddressInput, "cpr", {std::string_view("Adress : ")}) == 0) return false;
    term::OutNewline();
    // Only a destination turned down by CheckNode brings the question back; an address that cannot
    // be parsed ends the command.
    if (!fidonet::ParseAddress(typed, c.header.FidoAddr)) {
      term::OutErrPrintf("Ogiltig adress.\n");
      return false;
    }
    const bool yes = fidonet::CheckNode(c.header.FidoAddr, c.header.TextAka, true);
    term::OutNewline();
    if (yes) return true;
  }
}

bool AskName(Composition& c) {
  while (true) {
    std::string name = c.header.ToName;
    if (parser::Getln(name, kToNameLimit, "pr", {std::string_view("Namn   : ")}) == 0) return false;
    // The name is stored before it is checked, so the next round hands Getln the rejected name
    // instead of the earlier one.
    c.header.ToName = name;
    if (ValidNetmailName(name)) return true;
    term::OutErrPrintf("Ogiltigt namn.\n\n");
  }
}

bool Netmail(Composition& c) {
  if (!common::HasPrivilege(MyRecord(), common::Privilege::kNetmail)) {
    term::OutErrPrintf("%s", "Du har inte rätt att skriva nätbrev.\n"_cp437);
    return false;
  }
  DefaultDestination(c);
  std::string arg = board::Program().argBuffer;
  board::Program().argBuffer.clear();
  while (!arg.empty() && arg.front() == ' ') arg.erase(0, 1);
  // A first digit or "." selects the address route, so "2:5/1" is an address and "Ada" a name. On
  // this route nothing is asked, and a bad address or unknown node ends the command.
  if (!arg.empty() && ((arg.front() >= '0' && arg.front() <= '9') || arg.front() == '.')) {
    if (!fidonet::ParseAddress(arg, c.header.FidoAddr)) {
      term::OutErrPrintf("Ogiltig adress.\n");
      return false;
    }
    if (!fidonet::CheckNode(c.header.FidoAddr, c.header.TextAka, false)) {
      const auto& a = c.header.FidoAddr;
      term::OutErrPrintf("\nNod %d:%d/%d.%d finns inte i nodlistan.\n", a.zone, a.net, a.node, a.point);
      return false;
    }
    // Must follow CheckNode, since WriteCommand emptied the session destination at the start. The
    // name comes from the nodelist and is cut to 35 characters without passing ValidNetmailName.
    c.header.ToName = std::string(fidonet::NodelistField(fidonet::SessionDestination().node.line, 4)).substr(0, kToNameLimit);
    term::OutNewline();
    return true;
  }
  if (!arg.empty()) {
    c.header.ToName = arg.substr(0, kToNameLimit);
    if (!ValidNetmailName(c.header.ToName)) {
      term::OutErrPrintf("Ogiltigt namn.\n\n");
      if (!AskName(c)) return false;
    }
  } else if (!AskName(c)) {
    return false;
  }
  return AskAddress(c);
}

bool FileNetmail(Composition& c, std::uint16_t code) {
  if (!common::HasPrivilege(MyRecord(), common::Privilege::kFileRequest)) {
    term::OutErrPrintf("Du har inte rätt att utföra en %s.\n"_cp437,
                       code == kWriteFileRequest ? "file request" : "file attach");
    return false;
  }
  std::string arg = board::Program().argBuffer;
  board::Program().argBuffer.clear();
  while (!arg.empty() && arg.front() == ' ') arg.erase(0, 1);
  // Here the argument is the subject, not the addressee, and is cut to 71 characters. Without an
  // argument the subject is left empty at this point.
  if (!arg.empty()) c.header.Subject = arg.substr(0, kFilesLimit);
  c.header.ToName = "SysOp";
  c.header.FidoAttr |= code == kWriteFileRequest ? kFidoFileRequest : kFidoFileAttached;
  DefaultDestination(c);
  return AskAddress(c);
}

// An anonymous conference as the first receiver: the text goes out under
// the session's anonymous name, or, without one, under the writer's own
// after a warning.
void ApplyAnonymity(Composition& c) {
  // Needs at least one receiver, which WriteCommand ensures. An anonymous conference further down
  // the list does not hide the writer.
  const auto conf = Conference(common::ReceiverNumber(c.receivers.front()));
  if (!conf || conf->ConfType != common::kConfAnonymous) return;
  const std::string& anonymous = board::AnonymousName();
  if (!anonymous.empty()) {
    // Author 0 together with the flag is what lets Reply tell an anonymous author from a deleted
    // one.
    c.header.Author = 0;
    c.header.TextFlags |= common::kTextAnonymous;
    c.header.AuthorName = anonymous;
    return;
  }
  term::SetColour(term::kSlotWarning);
  term::OutPrintf("%s", "OBS! Du är inte anonym.\n"_cp437);
  term::SetColour(term::kSlotNormal);
}

}  // namespace

void WriteCommand(std::uint16_t code) {
  if (StoreFull()) {
    term::OutErrPrintf("%s", "Det finns inte plats för fler texter i systemet.\n"_cp437);
    return;
  }
  // With higher codes turned away here, the default case below receives only comments and personal
  // replies.
  if (code > kWriteFileAttach) return;
  Composition c;
  c.header.Parent = common::kNoParent;
  // The destination outlives a single command, so it is emptied to keep an earlier netmail's node
  // out of this text.
  fidonet::SessionDestination() = fidonet::Destination{};
  bool ready = false;
  switch (code) {
    case kWriteInConference: ready = InConference(c); break;
    case kWriteLetter: ready = Letter(c); break;
    case kWriteNetmail: ready = Netmail(c); break;
    case kWriteFileRequest:
    case kWriteFileAttach: ready = FileNetmail(c, code); break;
    default: ready = Reply(c, code); break;
  }
  if (!ready) return;
  // Must come before ApplyAnonymity, which sets the author to 0; in the reverse order the writer's
  // number would be stored with an anonymous text.
  c.header.Author = Me();
  CheckReceivers(c);
  // Tested after CheckReceivers, which may change the list. An empty list only gives a warning,
  // and the text is still composed.
  if (c.receivers.empty()) {
    term::SetColour(term::kSlotWarning);
    term::OutPrintf("VARNING! Texten har inga mottagare.\n");
    term::SetColour(term::kSlotNormal);
  } else {
    ApplyAnonymity(c);
  }
  ComposeText(c);
}

}  // namespace kvix::writing
