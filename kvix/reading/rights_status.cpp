// The four-character rights column of the conference lists and the rights
// list: "SKAP" for the creator, "MAD " for an administrator, else "----" with
// "ml" (read), "s" (write) and "k" (comment) in their places. What holds in it
// is stated in rights_status.h.
#include "kvix/reading/rights_status.h"

#include "common/rights_list.h"

namespace kvix::reading {

std::string RightsStatus(std::uint8_t rights) {
  if (rights & common::kRightCreator) return "SKAP";
  if (rights & common::kRightAdminister) return "MAD ";
  std::string s = "----";
  if (rights & common::kRightRead) s.replace(0, 2, "ml");
  if (rights & common::kRightWrite) s[2] = 's';
  if (rights & common::kRightComment) s[3] = 'k';
  return s;
}

}  // namespace kvix::reading
