// kvix/reading/system_information.h: "sysinfo": the board's name, the
// machine it runs on (platform/system/system_info.h: the kernel stands
// where a DOS version stood), the line driver, free memory and stack, and
// the store's counts against their limits. Counts print unsigned: the text
// counts pass 32767.
#pragma once

#include <cstdint>

namespace kvix::reading {

void SysInfo();
void SysInfoCommand(std::uint16_t arg);

}  // namespace kvix::reading
