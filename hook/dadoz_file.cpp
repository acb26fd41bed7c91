// hook/dadoz_file.cpp: writing "DADOZ.BAT" beside its name and renaming it into
// place, so the old file stays whole until the new one is complete.
#include "hook/dadoz_file.h"

#include <span>

#include "platform/file/file_system.h"
#include "platform/file/stream.h"

namespace hook {

std::string DadozLine(std::uint32_t speed, int port) {
  return "EXEBBS " + std::to_string(speed) + " " + std::to_string(port) + " " +
         std::to_string(kDadozFixedNumber);
}

bool WriteDadoz(const std::filesystem::path& dir, std::uint32_t speed, int port) {
  const auto target = dir / kDadozName;
  const auto beside = dir / "DADOZ.$$$";
  const std::string line = DadozLine(speed, port);
  {
    auto out = platform::Stream::Open(beside, "wb");
    if (!out) return false;
    const bool written = out->Write(std::as_bytes(std::span(line))) == line.size() && out->Close();
    if (!written) {
      platform::RemoveFile(beside);
      return false;
    }
  }
  return platform::RenameFile(beside, target);
}

}  // namespace hook
