// tools/setup_command.cpp
#include "tools/setup_command.h"

#include <fstream>
#include <sstream>
#include <vector>

#include "tools/settings_file_writer.h"
#include "tools/setup_image.h"
#include "tools/store_check_command.h"
#include "tools/store_creation.h"

namespace tools {
namespace {

constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

constexpr std::string_view kUsageText =
    "usage: kvixsetup init DIR [--git-capacity N]\n"
    "       kvixsetup show DIR\n"
    "       kvixsetup set DIR KEY VALUE\n"
    "       kvixsetup apply DIR FILE\n"
    "       kvixsetup check DIR\n";

int Usage(std::string& err) {
  err += kUsageText;
  return kUsage;
}

int Refuse(std::string& err, std::string_view why) {
  err += "kvixsetup: ";
  err += why;
  err += "\n";
  return kRefused;
}

int Init(std::span<const std::string_view> args, std::string& out, std::string& err) {
  unsigned long capacity = kDefaultGitCapacity;
  if (args.size() == 3 && args[1] == "--git-capacity") {
    std::size_t used = 0;
    const std::string text(args[2]);
    capacity = 0;
    for (const char c : text) {
      if (c < '0' || c > '9' || ++used > 6) return Refuse(err, "--git-capacity needs a number");
      capacity = capacity * 10 + static_cast<unsigned long>(c - '0');
    }
    if (used == 0) return Refuse(err, "--git-capacity needs a number");
  } else if (args.size() != 1) {
    return Usage(err);
  }
  if (!ValidGitCapacity(capacity)) return Refuse(err, "the GIT capacity must be a multiple of 8 from 8 to 65528");
  const std::filesystem::path dir(args[0]);
  if (auto failed = CreateStore(dir, static_cast<std::uint16_t>(capacity))) return Refuse(err, *failed);
  out += "kvixsetup: new store in " + dir.string() + " (GIT capacity " + std::to_string(capacity) + ")\n";
  return kDone;
}

int Show(const std::filesystem::path& dir, std::string& out, std::string& err) {
  const SetupReadResult read = ReadSetupImage(dir);
  if (!read.image) return Refuse(err, read.error);
  out += ShowSetup(*read.image);
  return kDone;
}

// Reads, changes through `change`, writes; nothing is written when change
// refuses. The lock is taken before the read: a toss or a session that ran
// between read and write would otherwise have its counters and GIT written
// back to what they were.
template <typename Change>
int Modify(const std::filesystem::path& dir, std::string& err, Change change) {
  const SettingsWriteLock lock(dir);
  if (!lock.Held()) return Refuse(err, lock.Refusal());
  SetupReadResult read = ReadSetupImage(dir);
  if (!read.image) return Refuse(err, read.error);
  SetupImage changed = *read.image;
  if (std::optional<std::string> why = change(changed)) return Refuse(err, *why + "; nothing was written");
  if (auto failed = WriteSetupImage(lock, dir, *read.image, changed)) return Refuse(err, *failed);
  return kDone;
}

int Apply(const std::filesystem::path& dir, const std::filesystem::path& file, std::string& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Refuse(err, "cannot read " + file.string());
  std::stringstream text;
  text << in.rdbuf();
  const std::string settings = text.str();
  return Modify(dir, err, [&](SetupImage& image) -> std::optional<std::string> {
    if (auto why = ApplySetup(image, settings)) return file.string() + ": " + *why;
    return std::nullopt;
  });
}

}  // namespace

int RunSetup(std::span<const std::string_view> args, std::string& out, std::string& err) {
  if (args.size() < 2) return Usage(err);
  const std::string_view command = args[0];
  const std::filesystem::path dir(args[1]);
  if (command == "init") return Init(args.subspan(1), out, err);
  if (command == "show" && args.size() == 2) return Show(dir, out, err);
  if (command == "set" && args.size() == 4)
    return Modify(dir, err, [&](SetupImage& image) { return SetSetupKey(image, args[2], args[3]); });
  if (command == "apply" && args.size() == 3) return Apply(dir, args[2], err);
  if (command == "check" && args.size() == 2) return CheckStoreCommand(dir, out, err);
  return Usage(err);
}

}  // namespace tools
