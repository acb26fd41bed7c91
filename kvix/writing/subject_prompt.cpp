// kvix/writing/subject_prompt.cpp: the subject question of a new text; for
// a file attach the files, each of which must lie in the attach directory.
#include "kvix/writing/subject_prompt.h"

#include <string>
#include <variant>

#include "common/board_options.h"
#include "kvix/fidonet/attach_files.h"
#include "kvix/parser/line_editor.h"
#include "kvix/terminal/process_output.h"
#include "kvix/writing/composition.h"
#include "platform/console/cp437_literal.h"

namespace kvix::writing {

using namespace platform::cp437_literals;

bool ListsFiles(const common::TextHeader& header) {
  return (header.FidoAttr & (kFidoFileAttached | kFidoFileRequest)) != 0;
}

std::string_view SubjectLabel(const common::TextHeader& header) {
  return ListsFiles(header) ? std::string_view("Filer : ") : std::string_view("Ärende: "_cp437);
}

bool AskSubject(common::TextHeader& header) {
  std::string subject = header.Subject;
  while (true) {
    parser::Getln(subject, kSubjectField - 1, "pr", {SubjectLabel(header)});
    header.Subject = subject;
    if (subject.empty() || !(header.FidoAttr & kFidoFileAttached)) return !subject.empty();
    // The tosser has the mailer send what the subject names: only files of
    // the attach directory, under their full names there.
    const auto resolved = fidonet::ResolveAttachNames(
        subject, common::ReadBoardOptions(".").attachDir, kSubjectField - 1);
    if (const auto* names = std::get_if<std::string>(&resolved)) {
      header.Subject = *names;
      return true;
    }
    terminal::OutErrPrintf("Filen '%s' finns inte bland filerna som kan skickas.\n",
                           std::get<fidonet::AttachRefusal>(resolved).name.c_str());
  }
}

}  // namespace kvix::writing
