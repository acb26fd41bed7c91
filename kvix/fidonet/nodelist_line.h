// kvix/fidonet/nodelist_line.h: the fields of one nodelist or pointlist
// line ("keyword,number,system,location,sysop,phone,speed,flags...") and
// the flags that decide whether crash mail may be offered.
//
// Invariants:
//  1. Field 0 is the keyword, the text before the first comma; asking for a
//     field beyond the last gives the last.
//  2. NodeFlags turns the line's underscores into spaces, in place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvix::fidonet {

inline constexpr std::uint8_t kNodeCrashMail = 0x01;  // flag "CM"
inline constexpr std::uint8_t kNodePrivate = 0x02;    // Pvt or "-Unpublished-"

std::string_view NodelistField(std::string_view line, int n);
std::uint8_t NodeFlags(std::string& line);

}  // namespace kvix::fidonet
