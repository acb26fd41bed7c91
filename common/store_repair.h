// common/store_repair.h: the repair of a text store that an interrupted run
// left half-changed ("dirty.lck" found when kvix starts).
//
// The repair trusts the text headers and their receiver and comment lists and
// rebuilds everything derived from them: the GIT, `TextCount` and
// `NextText`, impossible comment links, the MSGID index "dat/mid.dat" and
// every conference's text list. Users, memberships, rights and bodies are
// not touched.
//
// Why numbers above the stored `NextText` are kept: the system record reaches
// the disk only at the end of a session or toss run, so after a crash every
// header the run wrote lies at or beyond the stored `TextCount` and carries a
// number above the stored `NextText`. Header i at or beyond the stored
// `TextCount` may carry any number above its predecessor's and at most
// `NextText` + (i - `TextCount`); below the stored `TextCount` the bound is
// `NextText`. A header outside its range gets its predecessor's number + 1
// and is marked deleted, so the GIT always rises strictly.
//
// After fixGit returns (and after any kill during it, once fixGit has run
// again to its end):
//  1. GIT entries 0..TextCount-1 equal the headers' `Gn`, rise strictly, carry
//     bit 31 exactly for deleted headers; NextText is the last number + 1.
//  2. Every live text has at least one receiver and its body inside
//     "dat/msgtxt.dat"; a header without either is deleted.
//  3. Every `Parent` is none or an older live text; every comment list holds
//     only newer live texts below `TextCount`.
//  4. Every conference in use lists exactly the live texts naming it, in
//     index order; "dat/mid.dat" holds one entry per live text with a MSGID.
// Running it twice gives the same store as running it once.
#pragma once

#include <functional>
#include <string_view>

#include "common/git.h"
#include "common/name_table.h"
#include "common/system_record.h"

namespace common {

inline constexpr char kMidFile[] = "dat/mid.dat";
inline constexpr char kFixingGitText[] = "\nFixing GIT...";
inline constexpr char kFixingRepliesText[] = "\nFixing replies and msgids...";
inline constexpr char kRepairReadyText[] = "\nfixGit() ready, pray to ASCII that everything is OK.";
// The caller's step before the repair when a caller is on the line.
inline constexpr char kRepairByeText[] = "Bye bye, please call back again later.";
inline constexpr int kRepairReadFailureExit = 16;

struct RepairOutput {
  // Console lines, progress included ("%u\r" every tenth text); CP437.
  std::function<void(std::string_view)> print;
  // The MSGID index's validation reports, which kvix logs with the mark "!".
  std::function<void(std::string_view)> log;
};

// The output of the installed fatal policy for both.
RepairOutput PolicyRepairOutput();

// Repairs the store in the current (system) directory. `system` and `git`
// are the program's in-memory copies: they are brought up to date and also
// written to "dat/system.dat", so a later save of them keeps the repair.
// The text store files may be open elsewhere in the program; the repair
// opens its own. A header that the first pass counted but the second cannot
// read prints "Error reading message %ld (%u)\n" and ends the program with
// exit code 16 through the policy. File failures are the store's fatal
// reports.
void fixGit(SystemRecord& system, Git& git, const NameTable& names, const RepairOutput& out);

}  // namespace common
