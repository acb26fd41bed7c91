// kvixsetup: the sysop's setup program for the data store.
// Reports go to the error output, and a store file failing under init ends
// the run with the store's report while the new store is still staged.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/fatal_report.h"
#include "tools/setup_command.h"

namespace {

void WriteToStderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // A store file failing under init ends the run with the store's report; the
  // new store is still in its staging directory then, never half in place.
  common::FatalPolicy policy = common::KvixPolicy();
  policy.output = WriteToStderr;
  common::InstallPolicy(policy);

  std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string out, err;
  const int code = tools::RunSetup(args, out, err);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}
