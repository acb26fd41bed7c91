// common/system_file.h: loading and saving "dat/system.dat" (the system
// record at offset 0, the GIT of 4 x GitCapacity bytes at offset 2283).
// Invariants:
//  1. The record is always written whole at offset 0 and the file is never
//     truncated, so a GIT behind it survives a record-only save.
//  2. Every failure here ends the program with its fixed text and exit code;
//     no caller gets a partial record or GIT.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/git.h"
#include "common/system_record.h"
#include "platform/file/file.h"

namespace common {

inline constexpr std::string_view kSystemFile = "dat/system.dat";
inline constexpr std::size_t kGitOffset = kSystemRecordSize;

inline constexpr std::string_view kSystemMissingText = "SYSTEM.DAT does not exist, please run SETUP";

struct LoadedSystem {
  SystemRecord record;
  Git git;
};

// kvix start-up step 1.
bool SystemFileExists();

// kvix start-up steps 3-6: open, read and check the record, stamp it, read the
// GIT. Failures print "%%% Could not open SYSTEM.DAT.", the internal errors
// "Error reading SYSTEM.DAT" / "Unable to read GIT" or the version message,
// and end the program with exit code 33.
LoadedSystem LoadSystemForKvix();

// toss: Get of the record and the version check ("%%% Unsupported version of
// datafiles.", exit code 1). File failures are the policy's reports.
SystemRecord LoadSystemForToss();

// Reads the capacity's GIT from offset 2283 of an open "dat/system.dat";
// nullopt when the file is too short.
std::optional<Git> ReadGit(platform::File& file, std::size_t capacity);
// toss's link step: the GIT as stored now (ends the program when it is short).
Git LoadGit(const SystemRecord& record);

// Writes the record at offset 0 and, when git is given, the GIT behind it.
void SaveSystem(const SystemRecord& record, const Git* git);

// toss at the end of a run: writes the record (not the GIT). When NextText
// still equals nextTextOfGit (the value the on-disk GIT agrees with: as read
// at start, or as written by the last link) "dirty.lck" is removed and true
// returned; otherwise "%%% SaveSys error, git not updated." is printed,
// "dirty.lck" stays for kvix to repair, and false is returned.
bool SaveSys(const SystemRecord& record, std::uint32_t nextTextOfGit);

// kvix's bookkeeping of a new text: it gets index TextCount and number
// NextText, both counters grow, the GIT entry is filled. The caller has
// checked CanStoreText. Returns the index.
std::size_t AssignNewText(SystemRecord& record, Git& git);

}  // namespace common
