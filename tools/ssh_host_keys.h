// tools/ssh_host_keys.h: the host keys of the ssh ports in "lined.cfg".
// Each ssh port names its key file; a missing one is made (Ed25519, mode
// 0600), one that is there is never touched, so callers' known-hosts
// entries stay right.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tools {

// Makes the missing host key of every ssh port the store's "lined.cfg"
// understands, even when other lines of it have mistakes (lines not
// understood are skipped as lined skips them); nullopt when every key is
// there, the failure's text otherwise.
std::optional<std::string> CreateMissingHostKeys(const std::filesystem::path& dir);

}  // namespace tools
