// kvix/writing/subject_prompt.h: the question for a new text's subject, asked
// when writing starts and again from either editor.
// The field holds at most 70 characters; a text that lists files (a file
// attach or request) asks "Filer : " instead of "Ärende: ".
#pragma once

#include <string_view>

#include "common/text_header.h"

namespace kvix::writing {

inline constexpr std::uint16_t kFidoFileAttached = 0x0010;
inline constexpr std::uint16_t kFidoFileRequest = 0x0800;

bool ListsFiles(const common::TextHeader& header);
// "Ärende: " or "Filer : ".
std::string_view SubjectLabel(const common::TextHeader& header);

// Line input into `Subject`, starting from what it holds; false when the
// writer left it empty.
bool AskSubject(common::TextHeader& header);

}  // namespace kvix::writing
