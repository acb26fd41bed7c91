// kvix/admin/conference_settings_editor.h: the numbered settings menu of a
// conference or mailbox (`EditConfSettings`), the defaults of a new one
// (`InitNewConf`), the export list editor and the command "Ändra möte".
//
// Invariants when EditConfSettings returns 0:
//  1. The name table holds the record's name on disk and in memory.
//  2. The rights list holds no entry equal to `DefaultRights` and no entry
//     for the creator (whose rights come from being the creator).
//  3. A conference whose type was or is an echo type has set the system
//     record's rebuild flag, so the tosser builds its area list anew.
//  4. The session's kind of the conference follows its type and flags, and
//     its cached rights are unknown again.
//  5. A new record, or one that is not the session's current conference, is
//     written and its lists released; the current one is written and kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/conference_record.h"

namespace kvix::admin {

// Menu item codes, in the numbering of the menu's lines.
enum class ConfItem : std::uint8_t {
  kName = 1,
  kCreator = 2,
  kCommentLink = 3,
  kType = 4,
  kEchoTag = 5,
  kAka = 6,
  kOrigin = 7,
  kCharset = 8,
  kNo7Bit = 9,
  kStripTearLine = 10,
  kSotEot = 11,
  kExportList = 12,
  kLevel = 13,
  kMaxTexts = 14,
  kTextLife = 15,
  kConfLife = 16,
  kDefaultRights = 17,
};

// The items the session user sees for `record` numbered `number`.
std::vector<ConfItem> ConfMenu(const common::ConferenceRecord& record, std::uint16_t number);

// 0, or -1 when no name was given for a new conference.
int InitNewConf(std::uint16_t number, common::ConferenceRecord& record, std::string& name);

// 0, or -1 when a new conference got no name (nothing was written then).
int EditConfSettings(bool isNew, std::uint16_t number, common::ConferenceRecord& record, std::string name);

// "Ändra möte": a conference or mailbox, the current one when none is given.
void ChangeConfCommand(std::uint16_t arg);

}  // namespace kvix::admin
