// kvix/writing/compose_text.h: the one routine every way of writing a text
// ends in. The starting command has built the header and the receivers and
// checked the rights; ComposeText asks for the subject, runs the line editor
// or the external editor, and saves the text with AddText.
//
// Invariants:
//  1. A text is reported as saved ("Text %ld sparad.") only after the store
//     took it; a text the store refuses goes back to the editor, where the
//     writer can try again or throw it away.
//  2. Whatever the outcome, the abort keys are on again, the input table is
//     the writer's normal one, and the session's work directory with
//     "MSGTMP" in it is gone when ComposeText returns.
//  3. A caller who drops the line while writing leaves nothing half-saved:
//     the key wait ends the session before any byte of the text is stored.
#pragma once

#include <string_view>

#include "common/text_store.h"
#include "kvix/writing/composition.h"

namespace kvix::writing {

void ComposeText(Composition& composition);

// The body writer handed to AddText: a line a user writes that passes for an
// origin line (" * Origin:" and more than 11 characters) gets "#" as its
// second character, except from the operator (level 10).
bool WriteBody(common::BodyAppender& out, std::string_view body, std::uint8_t writerLevel);

// The body as the origin guard leaves it.
std::string GuardOriginLines(std::string_view body, std::uint8_t writerLevel);

}  // namespace kvix::writing
