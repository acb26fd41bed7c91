// kvix/writing/write_command.cpp: receivers, addressee and rights of a new
// text, by the command that starts it.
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
#include "kvix/board/session_tables.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/terminal/process_output.h"
#include "kvix/writing/compose_text.h"
#include "kvix/writing/receiver_steps.h"
#include "platform/console/cp437_literal.h"

namespace kvix::writing {
namespace {

using namespace platform::cp437_literals;
namespace term = terminal;

constexpr std::uint8_t kLevelWritesToAll = 3;  // below: letters to the sysop only
constexpr std::uint16_t kSysop = 1;
constexpr std::uint16_t kAddresseeFlag = 0x8000;

std::uint16_t Me() { return board::CurrentUser().number; }
const common::UserRecord& MyRecord() { return board::CurrentUser().user.record; }

bool StoreFull() {
  const common::SystemRecord& s = board::Board().system.record;
  return s.TextCount >= s.GitCapacity;
}

bool IsLiveName(std::uint16_t number) {
  const std::string& name = board::Board().names.Name(number);
  return !name.empty() && name.front() != '(';
}

std::optional<common::ConferenceRecord> Conference(std::uint16_t number) {
  common::ConferenceRecord conf;
  if (board::BoardConferences().LoadConf(number, conf, common::kConfRecord) != 0) return std::nullopt;
  return conf;
}

bool InConference(Composition& c) {
  int target = -1;
  if (!parser::getArg("A", {&target})) return false;
  if (target < 0) target = board::Tables().currentConf;
  if (target > 0) c.receivers.push_back(static_cast<std::uint16_t>(target));
  return true;
}

bool Letter(Composition& c) {
  int target = -1;
  if (!parser::getArg("b", {&target})) return false;
  const auto addressee = static_cast<std::uint16_t>(target & ~kAddresseeFlag);
  const std::uint8_t level = MyRecord().Level;
  if (level < kLevelWritesToAll && addressee != kSysop) {
    term::OutErrPrintf("%s", "Du har bara rätt att skriva brev till Sysop.\n"_cp437);
    return false;
  }
  if (level > 1) c.receivers.push_back(Me());
  c.receivers.push_back(addressee);
  return true;
}

// A comment goes where the commented text went, or where a conference's
// comment link sends its comments.
std::vector<std::uint16_t> CommentReceivers(const std::vector<std::uint16_t>& parentReceivers) {
  std::vector<std::uint16_t> out;
  for (const std::uint16_t entry : parentReceivers) {
    std::uint16_t number = common::ReceiverNumber(entry);
    if (number >= common::kFirstConference) {
      if (const auto conf = Conference(number); conf && conf->CommentLink != 0 && IsLiveName(conf->CommentLink))
        number = conf->CommentLink;
    }
    out.push_back(static_cast<std::uint16_t>(number | (entry & common::kReceiverCopy)));
  }
  return out;
}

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
  if (!texts.MayRead(Me(), MyRecord().Level, ph, parentReceivers)) {
    term::OutErrPrintf("%s", "Du har inte rätt att läsa texten.\n"_cp437);
    return false;
  }
  c.header.ParentAuthor = ph.Author != 0 && IsLiveName(ph.Author) ? ph.Author : 0;
  c.header.ToName = ph.AuthorName;
  c.header.Subject = ph.Subject;
  const bool netmailParent = (ph.TextFlags & common::kTextNetmail) != 0;
  const bool importedParent = (ph.TextFlags & common::kTextImported) != 0;
  if ((code == kWriteComment && netmailParent) || (code == kWritePersonalReply && (netmailParent || importedParent))) {
    // Such a reply is a netmail, which goes out through the netmail commands.
    if (!common::HasPrivilege(MyRecord(), common::Privilege::kNetmail)) {
      term::OutErrPrintf("%s", "Du har inte rätt att skriva nätbrev.\n"_cp437);
      return false;
    }
    term::OutPrintf("Kommandot ej implementerat.\n");
    return false;
  }
  if (code == kWriteComment) {
    c.receivers = CommentReceivers(parentReceivers);
    c.receiversFromParent = true;
    return true;
  }
  if (c.header.ParentAuthor == 0) {
    term::OutErrPrintf("%s", (ph.TextFlags & common::kTextAnonymous) ? "Författaren är anonym.\n"_cp437
                                                                        : "Användaren raderad.\n");
    return false;
  }
  c.receivers = {Me(), c.header.ParentAuthor};
  return true;
}

// An anonymous conference as the first receiver: the text goes out under
// the session's anonymous name, or, without one, under the writer's own
// after a warning.
void ApplyAnonymity(Composition& c) {
  const auto conf = Conference(common::ReceiverNumber(c.receivers.front()));
  if (!conf || conf->ConfType != common::kConfAnonymous) return;
  const std::string& anonymous = board::AnonymousName();
  if (!anonymous.empty()) {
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
  if (code > kWritePersonalReply) return;
  Composition c;
  c.header.Parent = common::kNoParent;
  bool ready = false;
  switch (code) {
    case kWriteInConference: ready = InConference(c); break;
    case kWriteLetter: ready = Letter(c); break;
    default: ready = Reply(c, code); break;
  }
  if (!ready) return;
  c.header.Author = Me();
  CheckReceivers(c);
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
