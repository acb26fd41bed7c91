// lined/no_ssh/ssh_unavailable.cpp: the ssh kind in a build without libssh:
// the port refuses to open and says how to get it, and no key is made.
#include "lined/ssh_port_maker.h"

namespace lined {

bool SshSupported() { return false; }

std::unique_ptr<DriverPort> MakeSshPort(int, const platform::LinePortConfig&, const std::filesystem::path&,
                                        platform::Descriptor, platform::Descriptor, DriverLog&, std::string* why) {
  *why = "this lined was built without libssh (install libssh-dev and build again)";
  return nullptr;
}

std::optional<std::string> CreateHostKey(const std::filesystem::path& path) {
  return "cannot make " + path.string() + ": built without libssh";
}

}  // namespace lined
