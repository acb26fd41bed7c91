// kvix/writing/subject_prompt.cpp: the subject question of a new text.
#include "kvix/writing/subject_prompt.h"

#include <string>

#include "kvix/parser/line_editor.h"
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
  parser::Getln(subject, kSubjectField - 1, "pr", {SubjectLabel(header)});
  header.Subject = subject;
  return !subject.empty();
}

}  // namespace kvix::writing
