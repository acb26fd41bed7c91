// kvix/session/store_repair.cpp
#include "kvix/session/store_repair.h"

#include "common/lock_files.h"

namespace kvix::session {
namespace {

bool repaired = false;

// The consistency repair proper (rebuilding the GIT from the headers) is
// plugged in here; until then the run only takes the repair path's steps.
void RepairStore() {}

}  // namespace

bool StoreRepaired() { return repaired; }

void RunStoreRepair() {
  common::RepairAndExit([] {
    RepairStore();
    repaired = true;
  });
}

}  // namespace kvix::session
