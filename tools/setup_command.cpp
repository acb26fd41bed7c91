// tools/setup_command.cpp: kvixsetup's commands from the words of its command
// line. Every command answers with one of three exit codes; a refusal names
// its reason on the error output and writes nothing, and a malformed command
// line gets the usage text.
#include "tools/setup_command.h"

#include <fstream>
#include <sstream>
#include <variant>
#include <vector>

#include "common/lock_files.h"
#include "platform/file/file_system.h"

#include "kvix/board/dos_path.h"
#include "tools/conference_command.h"
#include "tools/maint_run.h"
#include "tools/nodelist_compiler.h"
#include "tools/password_prompt.h"
#include "tools/password_setting.h"
#include "tools/settings_file_writer.h"
#include "tools/setup_image.h"
#include "tools/store_check_command.h"
#include "tools/store_creation.h"
#include "tools/unlock_command.h"
#include "tools/user_argument.h"

namespace tools {
namespace {

// Turns the words after the program name into one command and gives back its exit code, with the
// text for the user appended to two strings the caller owns. RunSetup picks the command by its
// first word and, for most of them, the number of words. Work functions hand back an optional
// failure text, which Refuse prefixes and turns into code 1. Changes to settings go through
// Modify, which keeps the write lock from before the read until after the write.
constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;

constexpr std::string_view kUsageText =
    "usage: kvixsetup init DIR [--git-capacity N]\n"
    "       kvixsetup show DIR\n"
    "       kvixsetup set DIR KEY VALUE\n"
    "       kvixsetup apply DIR FILE\n"
    "       kvixsetup check DIR\n"
    "       kvixsetup passwd DIR USER [--clear]\n"
    "       kvixsetup maint DIR [--dry-run]\n"
    "       kvixsetup unlock DIR\n"
    "       kvixsetup nodelist DIR FILE...\n"
    "       kvixsetup conf add DIR NAME [KEY=VALUE ...]\n"
    "       kvixsetup conf delete DIR N\n";

// Text is appended, so what err already holds stays in front of it.
int Usage(std::string& err) {
  err += kUsageText;
  return kUsage;
}

// Returns the code as well, so a caller can report and leave in one return statement.
int Refuse(std::string& err, std::string_view why) {
  err += "kvixsetup: ";
  err += why;
  err += "\n";
  return kRefused;
}

// args begins at DIR, so the option is args[1] and its number args[2].
int Init(std::span<const std::string_view> args, std::string& out, std::string& err) {
  unsigned long capacity = kDefaultGitCapacity;
  if (args.size() == 3 && args[1] == "--git-capacity") {
    std::size_t used = 0;
    const std::string text(args[2]);
    capacity = 0;
    for (const char c : text) {
      // The digit count is checked before the digit is added, so at most six digits count, leading
      // zeros included, and the sum stops at 999999, which fits a 32-bit unsigned long. A sign or
      // a blank is refused as a non-digit.
      if (c < '0' || c > '9' || ++used > 6) return Refuse(err, "--git-capacity needs a number");
      capacity = capacity * 10 + static_cast<unsigned long>(c - '0');
    }
    // An empty word skips the loop and its refusals, so it is caught here.
    if (used == 0) return Refuse(err, "--git-capacity needs a number");
  } else if (args.size() != 1) {
    return Usage(err);
  }
  // The range must be checked before the cast to 16 bits below: 65544 would become 8 there and
  // pass for a good capacity.
  if (!ValidGitCapacity(capacity)) return Refuse(err, "the GIT capacity must be a multiple of 8 from 8 to 65528");
  const std::filesystem::path dir(args[0]);
  if (auto failed = CreateStore(dir, static_cast<std::uint16_t>(capacity))) return Refuse(err, *failed);
  out += "kvixsetup: new store in " + dir.string() + " (GIT capacity " + std::to_string(capacity) + ")\n";
  return kDone;
}

// Takes no lock, because nothing is written.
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
  // Declared first and so destroyed last: the lock file goes after the write, and on the refusals
  // below too.
  const SettingsWriteLock lock(dir);
  if (!lock.Held()) return Refuse(err, lock.Refusal());
  SetupReadResult read = ReadSetupImage(dir);
  if (!read.image) return Refuse(err, read.error);
  // The change works on a copy, because WriteSetupImage compares the image as read with the
  // changed one to find which files to replace.
  SetupImage changed = *read.image;
  if (std::optional<std::string> why = change(changed)) return Refuse(err, *why + "; nothing was written");
  if (auto failed = WriteSetupImage(lock, dir, *read.image, changed)) return Refuse(err, *failed);
  return kDone;
}

// The settings file is read before the lock is taken, so the store is locked for its own read and
// write and not for this one.
int Apply(const std::filesystem::path& dir, const std::filesystem::path& file, std::string& err) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return Refuse(err, "cannot read " + file.string());
  std::stringstream text;
  // An empty file leaves text empty, which gives no lines to apply and so no change.
  text << in.rdbuf();
  const std::string settings = text.str();
  return Modify(dir, err, [&](SetupImage& image) -> std::optional<std::string> {
    if (auto why = ApplySetup(image, settings)) return file.string() + ": " + *why;
    return std::nullopt;
  });
}

// The user is looked up before the password is asked for, and the store is
// locked only for the write: the board may start while the sysop types.
int Passwd(const std::filesystem::path& dir, std::string_view who, bool clear, std::string& out,
           std::string& err) {
  // An early look that spares the sysop typing a password in vain; it reserves nothing.
  if (platform::Exists(dir / common::kProgramLockFile))
    return Refuse(err, "the board or the tosser is running (KVIX.LCK is present); nothing was written");
  const auto found = FindNamedUser(dir, who);
  if (const auto* why = std::get_if<std::string>(&found)) return Refuse(err, *why + "; nothing was written");
  const NamedUser& user = std::get<NamedUser>(found);
  std::string field;
  if (!clear) {
    std::string password;
    if (auto why = ReadNewPassword(password)) return Refuse(err, *why + "; nothing was written");
    // The broken rule is kept and not returned at once, so that WipeSecret runs on the refusal
    // path as well as after hashing.
    const std::optional<std::string> broken = PasswordRuleBroken(password);
    if (!broken) field = StoredPasswordField(password, user.number);
    WipeSecret(password);
    if (broken) return Refuse(err, *broken + "; nothing was written");
    // An empty field is what --clear writes, so a hash that came out empty must stop here or it
    // would clear the password.
    if (field.empty()) return Refuse(err, "this system's crypt(3) lacks the traditional hash; nothing was written");
  }
  if (auto failed = WritePasswordField(dir, user.number, field)) return Refuse(err, *failed);
  out += "kvixsetup: the password of user " + std::to_string(user.number) + " (" + NameForTerminal(user.name) +
         (clear ? ") is cleared\n" : ") is set\n");
  return kDone;
}

int Maint(const std::filesystem::path& dir, bool dryRun, std::string& out, std::string& err) {
  MaintOptions options;
  options.dryRun = dryRun;
  if (auto refused = RunMaintenance(dir, options, out)) return Refuse(err, *refused);
  return kDone;
}

// The lists go into the store's nodelist directory, where the board reads them.
int Nodelist(const std::filesystem::path& dir, std::span<const std::string_view> names, std::string& out,
             std::string& err) {
  const SetupReadResult read = ReadSetupImage(dir);
  if (!read.image) return Refuse(err, read.error);
  const common::SystemRecord& system = read.image->system.record;
  // The path operator puts a relative directory under dir, while an absolute one replaces dir
  // altogether.
  const std::filesystem::path lists = dir / kvix::board::DirectorySetting(system.NodelistDir);
  const std::vector<std::filesystem::path> files(names.begin(), names.end());
  NodelistSummary s;
  if (auto failed = CompileNodelist(dir, lists, system, files, s)) return Refuse(err, *failed);
  out += "kvixsetup: nodelist of " + std::to_string(s.zones) + " zones, " + std::to_string(s.nets) + " nets, " +
         std::to_string(s.nodes) + " nodes and " + std::to_string(s.pointlists) + " pointlists in " +
         lists.string() + "\n";
  return kDone;
}

}  // namespace

int RunSetup(std::span<const std::string_view> args, std::string& out, std::string& err) {
  // With fewer than two words args[0] or args[1] could not be read below.
  if (args.size() < 2) return Usage(err);
  const std::string_view command = args[0];
  const std::filesystem::path dir(args[1]);
  // init and conf take a varying tail and get the words from DIR on to check themselves; for the
  // others the count is checked here, and a wrong count falls through to the usage text like an
  // unknown command.
  if (command == "init") return Init(args.subspan(1), out, err);
  if (command == "conf") return ConferenceCommand(args.subspan(1), out, err);
  if (command == "show" && args.size() == 2) return Show(dir, out, err);
  if (command == "set" && args.size() == 4)
    return Modify(dir, err, [&](SetupImage& image) { return SetSetupKey(image, args[2], args[3]); });
  if (command == "apply" && args.size() == 3) return Apply(dir, args[2], err);
  if (command == "check" && args.size() == 2) return CheckStoreCommand(dir, out, err);
  if (command == "unlock" && args.size() == 2) return UnlockCommand(dir, out, err);
  // A fourth word is let through only when it is --clear, so the count alone tells Passwd whether
  // to clear: "passwd DIR 12 --clear" has four words.
  if (command == "passwd" && (args.size() == 3 || (args.size() == 4 && args[3] == "--clear")))
    return Passwd(dir, args[2], args.size() == 4, out, err);
  if (command == "maint" && (args.size() == 2 || (args.size() == 3 && args[2] == "--dry-run")))
    return Maint(dir, args.size() == 3, out, err);
  if (command == "nodelist" && args.size() >= 3) return Nodelist(dir, args.subspan(2), out, err);
  return Usage(err);
}

}  // namespace tools
