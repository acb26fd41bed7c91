// kvix/parser/command_table.h: the board's command table and help groups.
//
// Every command of the main prompt is one row: the name shown to users (words
// in parentheses are explanations that are not typed), the lower-case name
// typed input is matched against (single blanks between words), the lowest
// user level that sees the row, what may follow its words, its help group,
// and the routine that carries it out with the row's 16-bit argument.
//
// Invariants between any two calls:
//  1. Rows 0-105 are the built-in commands in their fixed order (the order of
//     ambiguity lists and listings); rows 106-125 are the external rows,
//     filled from the front; row 126 is the end record.
//  2. Every walk stops at the first row whose `arg` is kEndOfTable, so the
//     first unfilled external row ends the table in practice.
//  3. Match names are lower case (the board's LowerTable) with single blanks.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kvix::parser {

inline constexpr std::uint16_t kEndOfTable = 0xFFFF;
inline constexpr std::size_t kBuiltinRows = 106;
inline constexpr std::size_t kExternalRows = 20;
inline constexpr std::size_t kTableRows = kBuiltinRows + kExternalRows + 1;  // with the end record
inline constexpr std::uint16_t kExternalGroup = 8;
inline constexpr std::uint8_t kAboveEveryLevel = 11;

// What may follow a command's words (the first argument word is judged).
inline constexpr std::uint8_t kArgNone = 0;
inline constexpr std::uint8_t kArgDigitOrMinus = 1;
inline constexpr std::uint8_t kArgNumber = 2;
inline constexpr std::uint8_t kArgAny = 3;

using CommandHandler = void (*)(std::uint16_t arg);

struct CommandRecord {
  std::uint16_t arg = kEndOfTable;
  std::uint16_t group = 0;
  std::uint8_t level = kAboveEveryLevel;
  std::uint8_t argKind = kArgNone;
  CommandHandler handler = nullptr;
  std::string displayName;
  std::string matchName;
};

struct CommandGroup {
  std::string displayName;
  std::string matchName;  // empty: the entry ends the list
};

// Groups 0-7 fixed, 8 for the sysop's commands, then the empty end entry.
inline constexpr std::size_t kGroupSlots = 10;

using CommandTableRows = std::array<CommandRecord, kTableRows>;
using CommandGroupList = std::array<CommandGroup, kGroupSlots>;

// The process's main table and groups (built on first use).
CommandTableRows& CommandTable();
CommandGroupList& CommandGroups();

// Back to the built-in state: no handlers, external rows and group 8 empty.
void ResetCommandTable();

// The rows up to (not including) the first end record.
std::span<const CommandRecord> ActiveRows(std::span<const CommandRecord> table);
// Number of groups before the first empty entry.
std::size_t GroupCount();

// Index of the built-in row with this match name, or -1.
int FindRow(std::string_view matchName);
// Gives the row with this match name its routine; false when there is none.
bool SetHandler(std::string_view matchName, CommandHandler handler);

// The external rows are filled from the front: false when all 20 are taken.
// The match name is lower-cased on the way in.
bool AddExternalRow(std::uint16_t number, std::uint8_t level, std::string_view displayName,
                    std::string_view matchName, CommandHandler handler);
void SetExternalGroup(std::string_view displayName, std::string_view matchName);

}  // namespace kvix::parser
