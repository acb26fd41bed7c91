// common/memory.h: allocation that never fails to its caller.
// An allocation the system cannot satisfy ends the program with the "Malloc"
// report of the installed policy (module "strc" in kvix, "str" in toss). The
// handler also covers every standard container, so nothing above this layer
// sees std::bad_alloc.
#pragma once

#include <cstddef>
#include <vector>

namespace common {

// Installs the allocation failure report as the new-handler; InstallPolicy
// calls it, so programs need not.
void InstallAllocationFailureReport();

// A zeroed block of size bytes (the store's record and GIT buffers).
std::vector<std::byte> Malloc(std::size_t size);
// Resizes block, keeping its contents; new bytes are zero.
void Realloc(std::vector<std::byte>& block, std::size_t size);

}  // namespace common
