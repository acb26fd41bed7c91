// lined/ssh_port_maker.h: making an ssh port and its host key, whether or
// not this build has libssh. A build without it still knows the kind: the
// port refuses to open and says why, and no key is made.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "lined/driver_port.h"
#include "platform/line/descriptor.h"
#include "platform/line/line_config.h"

namespace lined {

class DriverLog;

// Whether this build can serve ssh ports.
bool SshSupported();

// The port on an open TCP listener; nullptr with *why set when the host key
// is missing, not the owner's alone, or unreadable, or when the build has
// no libssh.
std::unique_ptr<DriverPort> MakeSshPort(int number, const platform::LinePortConfig& config,
                                        const std::filesystem::path& systemDir, platform::Descriptor listener,
                                        platform::Descriptor programListener, DriverLog& log, std::string* why);

// The host key's file: host_key taken relative to the system directory.
inline std::filesystem::path HostKeyPath(const std::filesystem::path& systemDir,
                                         const platform::LinePortConfig& config) {
  return systemDir / config.hostKey;
}

// Makes a new Ed25519 host key at path (mode 0600) unless a file is there;
// the failure's text otherwise.
std::optional<std::string> CreateHostKey(const std::filesystem::path& path);

}  // namespace lined
