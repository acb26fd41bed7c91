// hook/dadoz_file.h: "DADOZ.BAT", the call's facts for the operator's start-up
// script: one line without a line end, "EXEBBS <speed> <port> 1954".
// The speed is the connect speed (0 when unknown), the port the 1-based port
// of "HOOK.CFG"; 1954 is fixed, so a script can tell a file written here from
// a stray one by its third parameter.
// Invariant: the file is replaced whole (written beside and renamed), so a
// script never reads half a line from an interrupted run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace hook {

inline constexpr const char* kDadozName = "DADOZ.BAT";
inline constexpr int kDadozFixedNumber = 1954;

std::string DadozLine(std::uint32_t speed, int port);

// False when the file cannot be written.
[[nodiscard]] bool WriteDadoz(const std::filesystem::path& dir, std::uint32_t speed, int port);

}  // namespace hook
