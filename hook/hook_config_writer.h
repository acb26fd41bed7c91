// hook/hook_config_writer.h: the "HOOK.CFG" a new board starts with: port 1
// of the line driver (its telnet port, a virtual Hayes modem) at 38400, with
// the Hayes commands and responses, and a commented example for a real
// modem on a serial port.
// Invariant: an existing "HOOK.CFG" (in any case) is never replaced; a new
// one is written beside its name and renamed into place.
#pragma once

#include <filesystem>
#include <string>

namespace hook {

// The text written; every setting in it reads back without an error.
std::string DefaultHookConfigText();

// False when the file is missing afterwards (the directory cannot be written).
[[nodiscard]] bool WriteDefaultHookConfig(const std::filesystem::path& dir);

}  // namespace hook
