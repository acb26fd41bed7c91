// tools/setup_image.cpp: reading a store's settings into one image, applying
// keys to it, and writing back only the files that changed, the system record
// first.
#include "tools/setup_image.h"

#include <cassert>
#include <vector>

#include "common/conference_store.h"
#include "common/system_file.h"
#include "platform/file/file.h"
#include "platform/file/file_system.h"
#include "tools/conference_settings.h"
#include "tools/fido_settings.h"
#include "tools/pass_through_settings.h"
#include "tools/setting_values.h"
#include "tools/settings.h"
#include "tools/settings_file_writer.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

// Gathers the settings files of a store into one SetupImage, changes it in memory and writes the
// differences back. SetSetupKey hands a key to the code that owns it by exact name or prefix, and
// ApplySetup does so for a whole text on a copy. WriteSetupImage compares the image as read with
// the changed one, part by part, and replaces the files that differ. The caller has to hold the
// settings lock from before ReadSetupImage until the write is done, or the comparison is made
// against a store that has moved on.
constexpr std::string_view kFidoPrefix = "fido.";
constexpr std::string_view kPassThruPrefix = "passthru.";

// nullopt when the file is missing; the failure text in `error` otherwise.
std::optional<std::vector<std::byte>> ReadWhole(const fs::path& path, std::string& error) {
  // error stays as it was, which is how callers tell a missing file from an unreadable one; they
  // have to pass it in empty.
  if (!platform::Exists(path)) return std::nullopt;
  std::optional<platform::File> f = platform::File::Open(path, platform::OpenMode::kReadOnly);
  const std::optional<std::uint64_t> size = f ? f->Size() : std::nullopt;
  std::vector<std::byte> bytes(size.value_or(0));
  // The order of the tests matters: f is read from only once it is known to be open and its size
  // known. A short read counts as a failure.
  if (!f || !size || f->ReadAt(0, bytes) != bytes.size()) {
    error = path.string() + " cannot be read";
    return std::nullopt;
  }
  return bytes;
}

// nullopt means success here, also for a missing file, which leaves setup as it was.
std::optional<std::string> ReadFido(const fs::path& dir, common::FidoSetup& setup) {
  std::string error;
  const fs::path path = dir / kFidoSetupFileName;
  const auto bytes = ReadWhole(path, error);
  // Tested before bytes, because an unreadable file gives no bytes either and would pass for a
  // store without links.
  if (!error.empty()) return error;
  if (!bytes) return std::nullopt;  // no links yet: an empty set-up
  common::FidoDecodeResult r = common::DecodeFidoSetup(*bytes);
  if (r.setup) {
    setup = std::move(*r.setup);
    return std::nullopt;
  }
  if (r.badSignature) return path.string() + " is not a FidoNet set-up file (no FDAT1 signature)";
  return path.string() + " is cut short";
}

EchoContext ContextOf(const SetupImage& image) { return {image.system.record, image.fido.links}; }

// The N of a key "conf.N.echo..." that IsConferenceEchoKey accepted.
std::size_t ConferenceOfKey(std::string_view key) {
  constexpr std::string_view kConfPrefix = "conf.";
  // "conf.513.echo..." without its prefix starts with "513", which gives 513. The result is used
  // unchecked, so a key that was not accepted first must not come here.
  return SplitNumberedKey(key.substr(kConfPrefix.size()))->number;
}

// Who else uses `tag`: "conference N" or "pass-through area N", or nullopt.
// `selfConf` / `selfPassThru` is the area being changed (0 for none).
std::optional<std::string> TagUser(const SetupImage& image, std::string_view tag, std::size_t selfConf,
                                   std::size_t selfPassThru) {
  for (const EchoTagUse& use : ConferenceEchoTags(image.heads, image.system.record))
    if (use.conference != selfConf && use.tag == tag) return "conference " + std::to_string(use.conference);
  // Areas are numbered from 1 and stored from 0, so areas[0] is "pass-through area 1" and a
  // selfPassThru of 0 excludes none.
  for (std::size_t i = 0; i < image.passThru.areas.size(); ++i)
    if (i + 1 != selfPassThru && image.passThru.areas[i].EchoTag == tag)
      return "pass-through area " + std::to_string(i + 1);
  return std::nullopt;
}

std::optional<std::string> TagTaken(const SetupImage& image, std::string_view key, std::string_view value) {
  if (!key.ends_with(".tag")) return std::nullopt;
  // One of the two stays 0, so an area is left out of the comparison only among its own kind.
  // Giving pass-through area 2 the tag it already has passes, while a tag that conference 513 uses
  // is refused.
  std::size_t selfConf = 0, selfPassThru = 0;
  if (key.starts_with(kPassThruPrefix)) {
    const auto numbered = SplitNumberedKey(key.substr(kPassThruPrefix.size()));
    // A key without a proper number is no tag conflict; it is left to SetPassThruSetting to judge.
    if (!numbered) return std::nullopt;
    selfPassThru = numbered->number;
  } else {
    selfConf = ConferenceOfKey(key);
  }
  const auto user = TagUser(image, value, selfConf, selfPassThru);
  if (!user) return std::nullopt;
  return "bad value for '" + std::string(key) + "': the echo tag " + std::string(value) + " is already used by " + *user;
}

// Compares by position, so links in another order count as changed. Other fields of a link are
// left out, because only its address decides whether WriteSetupImage asks for a rebuild.
bool SameLinkAddresses(const common::FidoSetup& a, const common::FidoSetup& b) {
  if (a.links.size() != b.links.size()) return false;
  for (std::size_t i = 0; i < a.links.size(); ++i)
    if (a.links[i].address != b.links[i].address) return false;
  return true;
}

// The part behind the record, the GIT included, is copied as it was read, so a settings change
// carries it through.
std::vector<std::byte> SystemBytes(const SystemImage& image) {
  const auto record = common::EncodeSystem(image.record);
  std::vector<std::byte> bytes(record.begin(), record.end());
  const auto* rest = reinterpret_cast<const std::byte*>(image.rest.data());
  bytes.insert(bytes.end(), rest, rest + image.rest.size());
  return bytes;
}

// Compares the encoded bytes, so what counts as a change is what would differ in the file.
bool SameRecord(const common::SystemRecord& a, const common::SystemRecord& b) {
  return common::EncodeSystem(a) == common::EncodeSystem(b);
}

}  // namespace

SetupReadResult ReadSetupImage(const fs::path& dir) {
  ReadResult system = ReadSystemImage(dir);
  if (!system.image) return {std::nullopt, system.error};
  std::string error;
  const auto heads = ReadWhole(dir / common::kConfHeadFile, error);
  // No bytes and no error text means the file is missing, which is fatal for the heads and the
  // names. The rights, FidoNet, pass-through and options files may be missing and are refused only
  // when they cannot be read or decoded.
  if (!heads) return {std::nullopt, error.empty() ? (dir / common::kConfHeadFile).string() + " is missing" : error};
  const auto names = ReadWhole(dir / common::kNamesFile, error);
  if (!names) return {std::nullopt, error.empty() ? (dir / common::kNamesFile).string() + " is missing" : error};
  const auto rights = ReadWhole(dir / common::kConfRightsFile, error);
  if (!error.empty()) return {std::nullopt, error};
  // Built member by member: the options keep their own defaults, and GCC 12
  // miscompiled an empty brace for them in a brace list (a string freed twice).
  SetupImage image;
  image.system = std::move(*system.image);
  image.heads = {*heads, common::NameTable::FromBytes(*names), rights.value_or(std::vector<std::byte>{})};
  if (auto failed = ReadFido(dir, image.fido)) return {std::nullopt, *failed};
  const auto passThru = ReadWhole(dir / kPassThruFileName, error);
  if (!error.empty()) return {std::nullopt, error};
  if (passThru) {
    image.passThru = DecodePassThru(*passThru);
    image.passThruExisted = true;
  }
  const auto options = ReadWhole(dir / common::kBoardOptionsFile, error);
  if (!error.empty()) return {std::nullopt, error};
  if (options) {
    // The length is passed along because the bytes of the file have no closing NUL.
    const std::string text(reinterpret_cast<const char*>(options->data()), options->size());
    if (auto why = common::DecodeBoardOptions(text, image.options)) return {std::nullopt, *why};
  }
  return {std::move(image), {}};
}

// The text is meant to be applied back through SetSetupKey, so a key that is shown here needs a
// branch there that accepts it.
std::string ShowSetup(const SetupImage& image) {
  const EchoContext ctx = ContextOf(image);
  return ShowSettings(image.system.record) + common::EncodeBoardOptions(image.options) +
         ShowFidoSettings(image.fido) + ShowPassThruSettings(image.passThru, ctx) +
         ShowConferenceSettings(image.heads, image.system.record) + ShowConferenceEchoSettings(image.heads, ctx);
}

// Exact names are tried first, then the prefixes, and what nobody claims goes to SetSetting, which
// also answers for unknown keys. The options are assigned after their value has passed, so a
// refused one keeps its old value.
std::optional<std::string> SetSetupKey(SetupImage& image, std::string_view key, std::string_view value) {
  const EchoContext ctx = ContextOf(image);
  if (key == "login.charset") {
    const std::optional<common::LoginCharset> set = common::LoginCharsetNamed(value);
    if (!set) return std::string("login.charset is ascii, utf-8 or auto");
    image.options.loginCharset = *set;
    return std::nullopt;
  }
  if (key == "toss.outbound") {
    const std::optional<common::TossOutbound> outbound = common::TossOutboundNamed(value);
    if (!outbound) return std::string("toss.outbound is both, attach or flow");
    image.options.tossOutbound = *outbound;
    return std::nullopt;
  }
  if (key == "printer.command") {
    // The casts make bytes of 0x80 and above, such as those of a UTF-8 "ä", compare as large
    // instead of negative, so they are refused. A line feed is refused too, as the setting has to
    // fit on one line. An empty value skips the loop and clears the command.
    for (const char c : value)
      if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
        return std::string("printer.command is a program and its words in printable ASCII, or empty for none");
    image.options.printerCommand = std::string(value);
    return std::nullopt;
  }
  // The pointer leads into image.options, so the assignment through it changes the image itself;
  // for other keys it is null and the search goes on.
  if (std::string* dir = common::DirectoryOption(image.options, key)) {
    if (value.empty()) return std::string(key) + " needs a directory";
    *dir = std::string(value);
    return std::nullopt;
  }
  if (key.starts_with(kFidoPrefix)) return SetFidoSetting(image.fido, key, value);
  if (key.starts_with(kPassThruPrefix)) {
    // Checked here because a tag must be unique across conferences and pass-through areas
    // together, and the setter below is given just the areas and the context.
    if (auto taken = TagTaken(image, key, value)) return taken;
    return SetPassThruSetting(image.passThru, ctx, key, value);
  }
  if (IsConferenceSettingKey(key)) return SetConferenceSetting(image.heads, image.system.record, key, value);
  if (IsConferenceEchoKey(key)) {
    if (auto taken = TagTaken(image, key, value)) return taken;
    return SetConferenceEchoSetting(image.heads, ctx, key, value);
  }
  return SetSetting(image.system.record, key, value);
}

std::optional<std::string> ApplySetup(SetupImage& image, std::string_view text) {
  // The lines work on this copy one after another, so a line sees what the lines before it did: if
  // two lines give the same new tag to two areas, the second is refused. A refusal drops the copy
  // and leaves image untouched.
  SetupImage changed = image;
  if (auto why = ApplySettingLines(
          text, [&](std::string_view key, std::string_view value) { return SetSetupKey(changed, key, value); }))
    return why;
  image = std::move(changed);
  return std::nullopt;
}

std::optional<std::string> WriteSetupImage([[maybe_unused]] const SettingsWriteLock& lock, const fs::path& dir,
                                           const SetupImage& before, const SetupImage& after) {
  // The lock is used by this assertion alone, which is why the parameter may go unused in a build
  // without assertions.
  assert(lock.Held() && "store files are replaced only under the settings lock");
  const bool headsChanged = before.heads.bytes != after.heads.bytes;
  const bool passThruChanged = !(before.passThru == after.passThru);
  const bool fidoChanged = !(before.fido == after.fido);
  const bool optionsChanged = !(before.options == after.options);
  const bool namesChanged = before.heads.names.Encode() != after.heads.names.Encode();
  SystemImage system = after.system;
  // The flag is set in the copy that gets written, not in the caller's image. A FidoNet change
  // that leaves the link addresses alone, such as a new packet password, does not set it.
  if (headsChanged || passThruChanged || !SameLinkAddresses(before.fido, after.fido))
    system.record.SysFlags = static_cast<std::uint16_t>(system.record.SysFlags | common::kSysRebuildAreas);
  // Compared after the flag was added, so a change to the heads alone also rewrites the system
  // record, unless the flag was already set.
  const bool systemChanged = !SameRecord(before.system.record, system.record);
  if (!headsChanged && !passThruChanged && !fidoChanged && !systemChanged && !optionsChanged && !namesChanged)
    return std::nullopt;

  // The system record goes first, so the rebuild flag is on disk before the files that call for
  // it. If a later replacement fails, the files replaced before it stay replaced, with the flag
  // already set.
  if (systemChanged)
    if (auto failed = ReplaceFileBeside(dir / common::kSystemFile, SystemBytes(system))) return failed;
  if (headsChanged)
    if (auto failed = ReplaceFileBeside(dir / common::kConfHeadFile, after.heads.bytes)) return failed;
  if (namesChanged)
    if (auto failed = ReplaceFileBeside(dir / common::kNamesFile, after.heads.names.Encode())) return failed;
  if (passThruChanged)
    if (auto failed = ReplaceFileBeside(dir / kPassThruFileName, EncodePassThru(after.passThru))) return failed;
  if (optionsChanged) {
    // The text needs a name of its own, because the span below only views its bytes and they must
    // outlive the write.
    const std::string text = common::EncodeBoardOptions(after.options);
    if (auto failed = ReplaceFileBeside(dir / common::kBoardOptionsFile, std::as_bytes(std::span(text))))
      return failed;
  }
  // Packet passwords are in it, in the clear that packets need: its owner alone reads it.
  if (fidoChanged)
    if (auto failed = ReplaceFileBeside(dir / kFidoSetupFileName, common::EncodeFidoSetup(after.fido),
                                        FileAccess::kOwnerOnly))
      return failed;
  return std::nullopt;
}

}  // namespace tools
