// kvix/reading/read_commands.h: the family of commands that show one text,
// told apart by their command row's argument: "läsa", "igen", "nästa text",
// "nästa kommentar", "återse kommenterade", "återse första", "återse
// senaste", "nästa valda", "hela", "nästa sökta", "nästa markerade", and the
// question of "alla".
//
// Only "nästa text", "nästa kommentar", "nästa valda" and "nästa sökta" read
// in earnest (the text is marked read and its unread comments go on the
// stack); the others show without changing a read mark. The next-commands
// set the last picked text. An entry that went stale while it waited (a text
// deleted since) is passed over without a word, never shown as another text.
#pragma once

#include <cstdint>
#include <optional>

namespace kvix::reading {

// Row arguments of the family.
enum class ReadKind : std::uint16_t {
  kRead = 0,          // "läsa"
  kAgain = 1,         // "igen"
  kNextText = 2,      // "nästa text"
  kNextComment = 3,   // "nästa kommentar"
  kCommented = 4,     // "återse kommenterade"
  kRoot = 5,          // "återse första"
  kLastPicked = 6,    // "återse senaste"
  kNextSelected = 7,  // "nästa valda"
  kWhole = 8,         // "hela"
  kReadAll = 9,       // "alla": the session loop's; see AskReadAll
  kNextSearched = 10, // "nästa sökta"
  kNextMarked = 11,   // "nästa markerade"
};

void ReadCommand(std::uint16_t arg);

// "alla": the conference in the argument (if any) is entered first and the
// user is asked. The conference read-all mode is bound to (0: none) when the
// mode is to be switched on; nullopt when not (a no, a bad argument, a
// conference that could not be entered).
std::optional<std::uint16_t> AskReadAll();

}  // namespace kvix::reading
