// tools/store_check_command.cpp
#include "tools/store_check_command.h"

namespace tools {
namespace {

// The consistency check of the store library is not part of this build yet;
// until it is, check refuses rather than call an unchecked store consistent.
int StoreCheckUnavailable(std::string& err) {
  err += "kvixsetup: the store check is not available in this build\n";
  return 1;
}

}  // namespace

int CheckStoreCommand(const std::filesystem::path& dir, std::string& out, std::string& err) {
  (void)dir;
  (void)out;
  return StoreCheckUnavailable(err);
}

}  // namespace tools
