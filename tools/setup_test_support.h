// tools/setup_test_support.h: running kvixsetup's commands in-process for
// the setup program's tests, and reading back what they wrote.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/setup_command.h"

namespace tools::setup_test {

struct SetupRun {
  int code;
  std::string out, err;
};

inline SetupRun Kvixsetup(std::vector<std::string> words) {
  std::vector<std::string_view> args(words.begin(), words.end());
  SetupRun r{};
  r.code = RunSetup(args, r.out, r.err);
  return r;
}

inline std::string ReadWhole(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace tools::setup_test
