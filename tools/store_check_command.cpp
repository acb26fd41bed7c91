// tools/store_check_command.cpp: `kvixsetup check`: the store check's problems
// on the error output and exit 1, or one line saying the store is consistent.
#include "tools/store_check_command.h"

#include "common/store_check.h"

namespace tools {

int CheckStoreCommand(const std::filesystem::path& dir, std::string& out, std::string& err) {
  const std::vector<std::string> problems = common::CheckStore(dir);
  if (problems.empty()) {
    out += "The store in " + dir.string() + " is consistent.\n";
    return 0;
  }
  for (const std::string& p : problems) err += p + "\n";
  err += std::to_string(problems.size()) + " problem(s) found.\n";
  return 1;
}

}  // namespace tools
