// common/memory.cpp: the allocation failure report.
// A failed allocation is reported once and ends the run; while Realloc grows
// a block the report names Realloc.
#include "common/memory.h"

#include <new>

#include "common/fatal_report.h"

namespace common {
namespace {

// Set while Realloc grows a block, so the report names the routine that failed.
bool reallocating = false;

void ReportAllocationFailure() {
  const FatalPolicy& p = CurrentPolicy();
  if (reallocating)
    ReportError("Realloc", "realloc", p.realloc.exitCode, p.memoryModule, p.realloc.line);
  ReportError("Malloc", "malloc", p.malloc.exitCode, p.memoryModule, p.malloc.line);
  ExitThroughPolicy(p.malloc.exitCode);  // a policy exit code of 0 must not loop here
}

}  // namespace

void InstallAllocationFailureReport() { std::set_new_handler(ReportAllocationFailure); }

std::vector<std::byte> Malloc(std::size_t size) {
  InstallAllocationFailureReport();
  return std::vector<std::byte>(size);
}

void Realloc(std::vector<std::byte>& block, std::size_t size) {
  InstallAllocationFailureReport();
  reallocating = true;
  block.resize(size);
  reallocating = false;
}

}  // namespace common
