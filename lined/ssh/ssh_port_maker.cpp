// lined/ssh/ssh_port_maker.cpp: an ssh port is made only with a host key
// that is there, readable and the owner's alone (as an SSH server insists),
// so a board never answers with a key someone else could copy.
#include "lined/ssh_port_maker.h"

#include <libssh/libssh.h>
#include <libssh/server.h>

#include "lined/ssh/ssh_port.h"

namespace lined {
namespace {

bool OthersMayRead(const std::filesystem::path& path) {
  std::error_code ec;
  const auto perms = std::filesystem::status(path, ec).permissions();
  using std::filesystem::perms;
  return ec || (perms & (perms::group_all | perms::others_all)) != perms::none;
}

}  // namespace

std::unique_ptr<DriverPort> MakeSshPort(int number, const platform::LinePortConfig& config,
                                        const std::filesystem::path& systemDir, platform::Descriptor listener,
                                        platform::Descriptor programListener, DriverLog& log, std::string* why) {
  const auto keyPath = HostKeyPath(systemDir, config);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(keyPath, ec)) {
    // init makes it only for a new store; a port added later needs the key made by hand.
    *why = "no host key " + keyPath.string() + " (kvixsetup init makes one for a new store; or run: " +
           "ssh-keygen -t ed25519 -N '' -f " + keyPath.string() + ")";
    return nullptr;
  }
  if (OthersMayRead(keyPath)) {
    *why = "host key " + keyPath.string() + " may be read by others (chmod 600 it)";
    return nullptr;
  }
  ssh_key key = nullptr;
  if (ssh_pki_import_privkey_file(keyPath.c_str(), nullptr, nullptr, nullptr, &key) != SSH_OK) {
    *why = "host key " + keyPath.string() + " cannot be read";
    return nullptr;
  }
  ssh_bind bind = ssh_bind_new();
  // The bind owns the key from here on.
  if (bind == nullptr || ssh_bind_options_set(bind, SSH_BIND_OPTIONS_IMPORT_KEY, key) != SSH_OK) {
    ssh_key_free(key);
    if (bind != nullptr) ssh_bind_free(bind);
    *why = "cannot set up the SSH server";
    return nullptr;
  }
  return std::make_unique<SshPort>(number, config, bind, std::move(listener), std::move(programListener), log);
}

}  // namespace lined
