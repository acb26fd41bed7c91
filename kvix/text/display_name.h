// kvix/text/display_name.h: how users and conferences are named on screen.
//
// NameOf      the user's name from the name table; a free entry reads
//             "(Raderad)" and never gets a number; user 0 reads the fallback
//             (the author stored with a text written outside the board).
// ConfNameOf  "Brevlådan" for the viewer's own mailbox, "Brev för <name>" for
//             another user's, the table entry for a conference ("(Raderad)"
//             when free or for number 0).
// Both shorten to a maximum (0 = none) by initial and words ("Abc Defgh
// Ijklm" in 10 reads "A Defgh Ij"), then cut at 41 characters, then append
// " #<number>" when asked and the session user wants numbers shown
// (session_view.h).
// Names come from the name source the start-up installs (the table read from
// "dat/names.dat"); until then every entry reads as free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kvix::text {

inline constexpr std::size_t kDisplayNameCut = 41;

// The name-table entry of a number 0-768 ("" for a free entry or an unknown number).
using NameSource = std::function<std::string(std::uint16_t number)>;
void InstallNameSource(NameSource source);

// The shortening rule on its own; text longer than `maximum` (not 0) only.
std::string ShortenName(std::string_view text, std::size_t maximum);

std::string NameOf(std::uint16_t user, std::size_t maximum, bool numbered,
                   std::string_view fallback);
std::string ConfNameOf(std::uint16_t viewer, std::uint16_t conference, std::size_t maximum,
                       bool numbered);

}  // namespace kvix::text
