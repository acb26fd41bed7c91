// tools/ssh_host_keys.cpp: making the ssh ports' host keys of a store.
#include "tools/ssh_host_keys.h"

#include "lined/ssh_port_maker.h"
#include "platform/line/line_config.h"

namespace tools {

std::optional<std::string> CreateMissingHostKeys(const std::filesystem::path& dir) {
  const platform::LineConfig config = platform::ReadLineConfig(dir);
  for (const auto& [number, port] : config.ports) {
    if (port.kind != platform::LineKind::kSsh) continue;
    // A key for a port lined would not start is still made: the sysop's next
    // step is mending the line, not making a key by hand.
    if (auto failed = lined::CreateHostKey(lined::HostKeyPath(dir, port))) return failed;
  }
  return std::nullopt;
}

}  // namespace tools
