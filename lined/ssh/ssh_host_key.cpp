// lined/ssh/ssh_host_key.cpp: the ssh port's host key: made once, Ed25519,
// readable by the board's user alone; a key others may read is not used.
#include <memory>

#include <libssh/libssh.h>

#include "lined/ssh_port_maker.h"
#include "platform/file/file_system.h"
#include "platform/file/private_directory.h"

namespace lined {
namespace {

struct KeyFree {
  void operator()(ssh_key key) const { ssh_key_free(key); }
};
struct TextFree {
  void operator()(char* text) const { ssh_string_free_char(text); }
};

}  // namespace

bool SshSupported() { return true; }

std::optional<std::string> CreateHostKey(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return std::nullopt;
  ssh_key raw = nullptr;
  if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &raw) != SSH_OK) return "cannot make an Ed25519 key";
  const std::unique_ptr<ssh_key_struct, KeyFree> key(raw);
  char* text = nullptr;
  if (ssh_pki_export_privkey_base64(key.get(), nullptr, nullptr, nullptr, &text) != SSH_OK)
    return "cannot encode the new key";
  const std::unique_ptr<char, TextFree> encoded(text);
  // Written whole under another name and then renamed: lined never sees
  // half a key, and the file is the owner's alone from its first byte.
  const auto temporary = std::filesystem::path(path.string() + ".new");
  if (!platform::WriteFreshFile(temporary, encoded.get()) || !platform::RenameFile(temporary, path)) {
    platform::RemoveFile(temporary);
    return "cannot write " + path.string();
  }
  return std::nullopt;
}

}  // namespace lined
