// "sysinfo": the board's name, the machine it runs on
// (platform/system/system_info.h: the kernel stands where a DOS version
// stood), the line driver, free memory and stack, and the store's counts
// against their limits. Counts print unsigned: the text counts pass 32767.
// What holds in it is stated in system_information.h.
#include "kvix/reading/system_information.h"

#include <array>
#include <cstddef>

#include "kvix/board/board_data.h"
#include "kvix/board/board_line.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"
#include "platform/system/system_info.h"

namespace kvix::reading {
namespace {

using namespace platform::cp437_literals;
using terminal::kSlotHighlight;
using terminal::kSlotNormal;

constexpr unsigned kUserLimit = 512;
constexpr unsigned kConferenceLimit = 256;
constexpr std::size_t kDriverInfoSize = 19;

// The driver's version from its information block, when a line is open.
void ShowLineDriver() {
  platform::Line& line = board::BoardLine();
  if (line.ComPort() == platform::Line::kNoLine) return;
  std::array<std::byte, kDriverInfoSize> info{};
  if (line.GetDriverInfo(info) < 4) return;
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "FOSSIL       : ~lined %u.%u\n",
                        std::to_integer<unsigned>(info[2]), std::to_integer<unsigned>(info[3]));
}

void ShowCount(const char* format, unsigned count, unsigned limit) {
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, format, count, limit);
}

}  // namespace

void SysInfo() {
  const common::SystemRecord& s = board::Board().system.record;
  const platform::SystemInfo machine = platform::ReadSystemInfo();
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "BBS-namn     : ~%s\n\n", s.BbsName.c_str());
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Processor    : ~%s\n", machine.processor.c_str());
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "System       : ~%s %s\n", machine.kernelName.c_str(),
                        machine.kernelRelease.c_str());
  ShowLineDriver();
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Stack ledigt : ~%llu bytes\n",
                        static_cast<unsigned long long>(machine.stackLimitBytes));
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Minne ledigt : ~%llu KB\n",
                        static_cast<unsigned long long>(machine.freeMemoryBytes / 1024));
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Högsta textnummer  : ~%lu\n"_cp437,
                        static_cast<unsigned long>(s.NextText == 0 ? 0 : s.NextText - 1));
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Antal inloggningar : ~%lu\n",
                        static_cast<unsigned long>(s.LoginCount));
  ShowCount("Antal texter       : ~%-5u ~(~%u~)\n", s.TextCount, s.GitCapacity);
  ShowCount("Antal användare    : ~%-5u ~(~%u~)\n"_cp437, s.UserCount, kUserLimit);
  ShowCount("Antal möten        : ~%-5u ~(~%u~)\n"_cp437, s.ConfCount, kConferenceLimit);
  ShowCount("Antal filareor     : ~%-5u ~(~%u~)\n", s.FileAreaCount, s.FileAreaMax);
  terminal::OutHiPrintf(kSlotNormal, kSlotHighlight, "Ropa är på         : ~%02u:%02u - %02u:%02u~\n"_cp437,
                        s.YellFrom / 60U, s.YellFrom % 60U, s.YellTo / 60U, s.YellTo % 60U);
}

void SysInfoCommand(std::uint16_t) { SysInfo(); }

}  // namespace kvix::reading
