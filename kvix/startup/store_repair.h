// kvix/startup/store_repair.h: the repair of a store that an interrupted run
// left half-written ("dirty.lck" found at start).
#pragma once

namespace kvix::startup {

// Reports, holds "dirty.lck" read-only while the repair runs, leaves
// "SYSFIX.LCK" for the next system operator, and ends the run with exit code
// 3 so the batch loop starts the board again. Never returns.
[[noreturn]] void RunStoreRepair();

// True once RunStoreRepair has run its repair (the exit handler may then
// remove "dirty.lck").
bool StoreRepaired();

}  // namespace kvix::startup
