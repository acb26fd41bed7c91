// A user's presentation and note ("lapp") as other users read them: "återse
// presentation" and "återse lapp". What holds in it is stated in
// presentations.h.
#include "kvix/reading/presentations.h"

#include <optional>
#include <string>

#include "common/conference_record.h"
#include "common/user_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/current_user.h"
#include "kvix/parser/argument_objects.h"
#include "kvix/reading/reading_order.h"
#include "kvix/terminal/process_output.h"
#include "kvix/text/display_name.h"
#include "platform/console/cp437_literal.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;

// The texts of one kind, told apart by their field, conference and words.
struct Kind {
  // Pointers to members, not values: Show applies them to the records at hand, so one function
  // serves both kinds and can also write the setting back.
  std::uint16_t common::SystemRecord::*conference;
  std::uint32_t common::UserRecord::*text;
  const char* noConference;
  // This one is itself the format string and must hold exactly one "%s"; the other two messages
  // are passed as arguments.
  const char* noText;    // "%s" is the user's name
  const char* notFound;
  bool asNote;
};

constexpr Kind kPresentation{&common::SystemRecord::PresentationConf, &common::UserRecord::Presentation,
                             "Det finns inget möte för presentationer.\n"_cp437, "%s har ingen presentation.\n",
                             "Presentationen existerar inte.\n", false};
constexpr Kind kNote{&common::SystemRecord::NoteConf, &common::UserRecord::Note,
                     "Det finns inget möte för lappar.\n"_cp437, "%s har ingen lapp.\n",
                     "Lappen existerar inte.\n", true};

bool ValidConference(std::uint16_t c) {
  // The range is tested before the name table is asked. A setting of 0 fails at once, so one that
  // was cleared earlier is refused again in the same way.
  return c >= common::kFirstConference && c <= common::kLastConference && board::Board().names.IsInUse(c);
}

void Show(const Kind& kind) {
  board::BoardData& b = board::Board();
  // A reference, so that the 0 assigned below lands in the system record and not in a copy.
  std::uint16_t& conference = b.system.record.*kind.conference;
  if (!ValidConference(conference)) {
    terminal::OutErrPrintf("%s", kind.noConference);
    conference = 0;
    return;
  }
  // Stays -1 when no user is named, which below means the caller himself.
  int user = -1;
  if (!parser::getArg("U", {&user})) return;
  const std::uint16_t me = board::CurrentUser().number;
  const std::uint16_t number = user < 0 ? me : static_cast<std::uint16_t>(user);
  // The caller's own record is taken from the session, which may be newer than the stored one. For
  // others only the record is loaded, without their lists.
  const common::UserRecord record = number == me ? board::CurrentUser().user.record
                                                 : common::LoadUser(number, common::kRecordOnly,
                                                                    b.system.record.GitCapacity).record;
  const std::string name = text::NameOf(number, 0, false, "");
  const std::uint32_t global = record.*kind.text;
  if (global == 0) {
    terminal::OutErrPrintf(kind.noText, name.c_str());
    return;
  }
  // The user record holds a global number while ShowText takes an index, so it is looked up first.
  // No match means that the text is gone from the store.
  const std::optional<std::size_t> index = b.system.git.GitFind(global, b.system.record.TextCount);
  if (!index) {
    terminal::OutErrPrintf("%s", kind.notFound);
    return;
  }
  DisplayRequest request;
  if (kind.asNote) {
    terminal::OutPrintf("Lapp för %s\n\n"_cp437, name.c_str());
    // With bodyOnly the line above stands in for the header, and ShowText leaves the current text
    // alone. A presentation does become the current text, so "igen" shows it again.
    request.bodyOnly = true;
  }
  ShowText(static_cast<std::uint16_t>(*index), request, /*markRead=*/false);
}

}  // namespace

void ShowPresentationCommand(std::uint16_t) { Show(kPresentation); }
void ShowNoteCommand(std::uint16_t) { Show(kNote); }

}  // namespace kvix::reading
