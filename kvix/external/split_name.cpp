// kvix/external/split_name.cpp: the cut at "/" or "(" and the first blank.
#include "kvix/external/split_name.h"

namespace kvix::external {

SplitNameResult SplitName(std::string_view name) {
  const std::size_t cut = name.find_first_of("/(");
  if (cut != std::string_view::npos) name = name.substr(0, cut);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  const std::size_t blank = name.find(' ');
  if (blank == std::string_view::npos) return {std::string(name), ""};
  return {std::string(name.substr(0, blank)), std::string(name.substr(blank + 1))};
}

}  // namespace kvix::external
