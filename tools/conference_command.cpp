// tools/conference_command.cpp: adding and deleting conferences on the setup
// image. The new conference's empty lists get rooms of their own at the ends
// of the list files, written before the record points at them, so a crash
// leaves at most unused bytes.
#include "tools/conference_command.h"

#include <optional>
#include <vector>

#include "common/conference_record.h"
#include "common/conference_store.h"
#include "common/rights_list.h"
#include "common/text_list.h"
#include "platform/time/clock.h"
#include "tools/conference_settings.h"
#include "tools/setting_values.h"
#include "tools/setup_image.h"
#include "tools/whole_file.h"

namespace tools {
namespace {

// Adds or deletes one conference in a setup directory and returns an exit code. ConferenceCommand
// picks Add or Delete by the first word. Both take the settings lock, read the setup image, edit a
// copy in memory and hand the old and new images to WriteSetupImage. Edits to records, names and
// system counters stay in that copy until then, so an early return drops them. Add also lengthens
// two list files just before that last write, because the record must carry their positions.
constexpr int kDone = 0;
constexpr int kRefused = 1;
constexpr int kUsage = 2;
constexpr std::uint16_t kSysop = 1;

// Appends to `err` and hands back exit code 1, so a caller can stop with `return Refuse(...)`. It
// undoes nothing: whatever is on disk by then stays.
int Refuse(std::string& err, std::string_view why) {
  err += "kvixsetup: " + std::string(why) + "\n";
  return kRefused;
}

// The caller must know that the record lies inside the bytes, through HasRecord or a number from
// FreeNumber; subspan does not check the offset.
common::ConferenceRecord RecordAt(const ConferenceHeads& heads, std::size_t number) {
  return common::DecodeConference(std::span<const std::byte>(heads.bytes)
                                      .subspan(number * common::kConferenceRecordSize)
                                      .first<common::kConferenceRecordSize>());
}

void PutRecord(ConferenceHeads& heads, std::size_t number, const common::ConferenceRecord& c) {
  const auto encoded = common::EncodeConference(c);
  std::copy(encoded.begin(), encoded.end(),
            heads.bytes.begin() + static_cast<std::ptrdiff_t>(number * common::kConferenceRecordSize));
}

// Records are counted from 0, so number 515 needs 516 whole records in the file; a partly present
// last record does not count.
bool HasRecord(const ConferenceHeads& heads, std::size_t number) {
  return (number + 1) * common::kConferenceRecordSize <= heads.bytes.size();
}

// A number is free only when its name slot is free and its record is marked erased. Delete sets
// the erased mark but leaves a name behind, so after 515 is deleted the search goes on to 516.
// HasRecord stands first because RecordAt may not read past the end.
std::optional<std::uint16_t> FreeNumber(const ConferenceHeads& heads) {
  for (std::uint16_t n = common::kFirstConference; n <= common::kLastConference; ++n)
    if (HasRecord(heads, n) && heads.names.IsFree(n) && (RecordAt(heads, n).ConfFlags & common::kConfErased))
      return n;
  return std::nullopt;
}

// The file with `extra` zero bytes behind it; its old size in `at`.
std::optional<std::string> Grow(const std::filesystem::path& file, std::size_t extra, std::uint32_t& at) {
  std::optional<std::vector<std::byte>> bytes = ReadWholeFile(file);
  if (!bytes) return file.string() + " cannot be read";
  // The old size is the offset of the first added byte: a file of 4000 bytes gives `at` = 4000. It
  // must be taken before the resize.
  at = static_cast<std::uint32_t>(bytes->size());
  bytes->resize(bytes->size() + extra);
  return ReplaceFileBeside(file, *bytes);
}

int Add(const std::filesystem::path& dir, std::string_view name, std::span<const std::string_view> settings,
        std::string& out, std::string& err) {
  // Taken before the read and held until return, so the image that is edited is still the one on
  // disk when it is written.
  const SettingsWriteLock lock(dir);
  if (!lock.Held()) return Refuse(err, lock.Refusal());
  SetupReadResult read = ReadSetupImage(dir);
  if (!read.image) return Refuse(err, read.error);
  SetupImage image = *read.image;
  const std::optional<std::uint16_t> number = FreeNumber(image.heads);
  if (!number) return Refuse(err, "there is no free conference number; nothing was written");
  // Typed in UTF-8; the store holds the board's code page.
  const std::optional<std::string> stored = StoreTextFromUtf8(name);
  if (!stored) return Refuse(err, std::string(kNameCharsetRefusal) + "; nothing was written");
  // The check gets the converted name, since the names it is compared with are held in the code
  // page too.
  if (auto why = ConferenceNameRefusal(image.heads, *number, *stored)) return Refuse(err, *why + "; nothing was written");

  common::ConferenceRecord c;  // the defaults the board gives a new conference
  c.Created = platform::NowSeconds();
  c.ConfCharset = 1;
  c.Creator = kSysop;
  c.TextLifeDays = 7;
  c.ConfLifeDays = 30;
  c.MinLevel = 1;
  c.MaxTexts = 100;
  c.DefaultRights = common::kRightsOpen;
  // The defaults go into the image before the settings loop, because SetSetupKey works on the
  // image and a given key must win over its default.
  PutRecord(image.heads, *number, c);
  image.heads.names.SetInMemory(*number, *stored);
  common::SystemRecord& system = image.system.record;
  ++system.ConfCount;
  // TopConf only rises here, and Delete does not lower it; Delete refuses numbers above it.
  if (*number > system.TopConf) system.TopConf = *number;
  system.SysFlags |= common::kSysRebuildAreas;

  const std::string prefix = "conf." + std::to_string(*number) + ".";
  for (const std::string_view setting : settings) {
    // The first '=' splits the word, so "echo.tag=A=B" gives the key "echo.tag" and the value
    // "A=B". An empty value is passed on for SetSetupKey to judge, but an empty key is refused
    // here.
    const std::size_t eq = setting.find('=');
    if (eq == std::string_view::npos || eq == 0)
      return Refuse(err, "'" + std::string(setting) + "' is not KEY=VALUE; nothing was written");
    const std::string key = prefix + std::string(setting.substr(0, eq));
    if (auto why = SetSetupKey(image, key, setting.substr(eq + 1))) return Refuse(err, *why + "; nothing was written");
  }

  // Only now the list rooms: a refusal above has written nothing.
  common::ConferenceRecord placed = RecordAt(image.heads, *number);
  // Grow counts in bytes, hence the slot count times two. The position lands in `placed`, read
  // back from the image after the loop; reusing `c` would lose the keys just set.
  if (auto failed = Grow(dir / common::kConfMsgFile, 2 * common::TextListSlots(0), placed.TextListPos))
    return Refuse(err, *failed);
  if (auto failed = Grow(dir / common::kConfRightsFile, common::RightsListBytes(0), placed.RightsListPos))
    return Refuse(err, *failed);
  PutRecord(image.heads, *number, placed);
  if (auto failed = WriteSetupImage(lock, dir, *read.image, image)) return Refuse(err, *failed);
  out += "kvixsetup: conference " + std::to_string(*number) + " (" + std::string(name) + ") created\n";
  return kDone;
}

int Delete(const std::filesystem::path& dir, std::string_view numberText, std::string& out, std::string& err) {
  unsigned long number = 0;
  for (const char ch : numberText) {
    if (ch < '0' || ch > '9' || number > common::kLastConference) return Refuse(err, "conf delete needs a number");
    number = number * 10 + static_cast<unsigned long>(ch - '0');
  }
  const SettingsWriteLock lock(dir);
  if (!lock.Held()) return Refuse(err, lock.Refusal());
  SetupReadResult read = ReadSetupImage(dir);
  if (!read.image) return Refuse(err, read.error);
  SetupImage image = *read.image;
  common::SystemRecord& system = image.system.record;
  const auto n = static_cast<std::uint16_t>(number);
  // Empty text leaves the number at 0, so it is tested by itself. HasRecord comes before RecordAt
  // to keep the read inside the file, and a conference already deleted fails on the erased mark.
  if (numberText.empty() || n < common::kFirstConference || n > system.TopConf || n > common::kLastConference ||
      !HasRecord(image.heads, n) || !image.heads.names.IsInUse(n) ||
      (RecordAt(image.heads, n).ConfFlags & common::kConfErased))
    return Refuse(err, "conference " + std::string(numberText) + " does not exist; nothing was written");
  common::ConferenceRecord c = RecordAt(image.heads, n);
  if (c.ConfTexts != 0)
    return Refuse(err, "conference " + std::to_string(n) + " still holds " + std::to_string(c.ConfTexts) +
                           " text(s); delete it in the board, which deletes the texts that live only there; "
                           "nothing was written");
  // Copied before the slot gets its erased form, so that the closing message shows the name the
  // conference had.
  const std::string name = image.heads.names.Name(n);
  c.ConfFlags |= common::kConfErased;
  PutRecord(image.heads, n, c);
  image.heads.names.SetInMemory(n, common::ErasedName(name));
  if (system.ConfCount > 0) --system.ConfCount;
  // Matching entries become 0 where they stand; the others are not moved up.
  for (std::uint16_t& entry : system.AutoConfs)
    if (entry == n) entry = 0;
  for (std::uint16_t* field : {&system.PresentationConf, &system.SpecialConf, &system.NoteConf, &system.DupeConf})
    if (*field == n) *field = 0;
  system.SysFlags |= common::kSysRebuildAreas;
  if (auto failed = WriteSetupImage(lock, dir, *read.image, image)) return Refuse(err, *failed);
  out += "kvixsetup: conference " + std::to_string(n) + " (" + StoreTextToUtf8(name) + ") deleted\n";
  return kDone;
}

}  // namespace

int ConferenceCommand(std::span<const std::string_view> args, std::string& out, std::string& err) {
  // With exactly three words subspan(3) is empty and the conference gets the defaults alone.
  // Delete takes no further words, so an extra one ends in the usage text and exit code 2.
  if (args.size() >= 3 && args[0] == "add") return Add(args[1], args[2], args.subspan(3), out, err);
  if (args.size() == 3 && args[0] == "delete") return Delete(args[1], args[2], out, err);
  err += "usage: kvixsetup conf add DIR NAME [KEY=VALUE ...]\n       kvixsetup conf delete DIR N\n";
  return kUsage;
}

}  // namespace tools
