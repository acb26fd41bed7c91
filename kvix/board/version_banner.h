// kvix/board/version_banner.h: the banner of -? and of the "Version"
// command, and the command-line usage text.
#pragma once

#include <string>
#include <string_view>

namespace kvix::board {

inline constexpr std::string_view kVersionLine = "KVIX version 0.90 (Jun 08 1996)\n";
inline constexpr std::string_view kRightsLine = "Free software; see the README for the terms.";
inline constexpr std::string_view kUsageText =
    "\nUsage  : KVIX [options]\nOptions: -? = Help\n         -a = Call HOOK.EXE\n"
    "         -n = Do not hangup at logout\n         -b = Set baudrate\n"
    "         -p = Set communications port\n         -t = Set timelimit\n"
    "         -u = Set username";

// The banner, as -? and an unknown flag show it after a newline.
inline std::string VersionBannerText() { return std::string(kVersionLine) + std::string(kRightsLine) + "\n"; }

}  // namespace kvix::board
