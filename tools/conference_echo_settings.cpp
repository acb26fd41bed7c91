// tools/conference_echo_settings.cpp: the echo settings of the conferences as
// field tables over the conference record. Only records whose settings change
// are encoded again; every other byte of "dat/confhead.dat" stays as read.
#include "tools/conference_echo_settings.h"

#include <algorithm>
#include <array>

#include "common/conference_record.h"
#include "tools/setting_values.h"

namespace tools {
namespace {

using common::ConferenceRecord;
using ConfField = Field<ConferenceRecord>;
using Refusal = std::optional<std::string>;

// Reads and changes the echo part of conference records through named fields, each pairing a
// getter that gives the value as text with a setter that checks text before storing it. Showing
// walks the conferences in use and prints the type, then the remaining fields if it is an echo
// conference. Setting splits the key, finds the field, decodes one record and encodes it back if
// the value differs and is accepted. The records are raw bytes in the ConferenceHeads passed in;
// nothing here writes them to disk.
constexpr std::string_view kPrefix = "conf.";
constexpr std::string_view kEchoPart = "echo.";

// By value: index = ConfType, and index = ConfCharset.
constexpr std::array<std::string_view, 4> kTypeNames{"Lokalt", "Anonymt", "ECHO", "Int. ECHO"};
constexpr std::array<std::string_view, 4> kCharsetNames{"ASCII", "IBM", "ISO Latin", "Macintosh"};
// The area list knows the first three sets only.
constexpr std::size_t kSettableCharsets = 3;

// A value beyond the table is shown as its number, so a stored 7 gives "7" instead of reading past
// the names.
template <std::size_t N>
std::string NameOf(const std::array<std::string_view, N>& names, std::uint8_t value) {
  return value < names.size() ? std::string(names[value]) : std::to_string(value);
}

// Gives the index of v among the first `settable` names, which is the byte to store. The match is
// exact, case included. With a limit of 3, "ISO Latin" gives 2 and "Macintosh" gives nullopt,
// though NameOf can show it.
template <std::size_t N>
std::optional<std::uint8_t> ValueOf(const std::array<std::string_view, N>& names, std::size_t settable,
                                    std::string_view v) {
  for (std::size_t i = 0; i < settable; ++i)
    if (names[i] == v) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

// Must be given the same names and limit as ValueOf, so that the refusal lists what would be
// accepted. The charsets with a limit of 3 give "ASCII, IBM or ISO Latin is required".
template <std::size_t N>
std::string Choices(const std::array<std::string_view, N>& names, std::size_t settable) {
  std::string s;
  for (std::size_t i = 0; i < settable; ++i) s += (i == 0 ? "" : i + 1 == settable ? " or " : ", ") + std::string(names[i]);
  return s + " is required";
}

// Kept apart from EchoFields because a local conference must take it too: it is the setting that
// opens the others.
ConfField TypeField() {
  return {"type", [](const ConferenceRecord& c) { return NameOf(kTypeNames, c.ConfType); },
          [](ConferenceRecord& c, std::string_view v) -> Refusal {
            const auto type = ValueOf(kTypeNames, kTypeNames.size(), v);
            if (!type) return Choices(kTypeNames, kTypeNames.size());
            c.ConfType = *type;
            // Both echo kinds keep their settings, so going from ECHO to Int. ECHO loses nothing.
            // Below kConfEcho the echo settings are dropped, but the charset, own address and
            // 7-bit flag stay.
            if (c.ConfType >= common::kConfEcho) return std::nullopt;
            c.EchoTag.clear();
            c.ConfFlags = static_cast<std::uint8_t>(c.ConfFlags & ~(common::kConfStripTearLines | common::kConfSotEotLines));
            c.OriginIndex = 0;
            // A zero count is enough to empty the list: ExportListOf reads no further than the
            // count, so the old bytes may stay in ExportList.
            c.ExportCount = 0;
            return std::nullopt;
          }};
}

// With onWhenSet false the bit means the opposite of the setting. For convert_7bit, "on" parses to
// true, true == false makes `set` false, and the bit is cleared; the getter compares the same way,
// so a cleared bit shows "on".
ConfField FlagField(std::string_view name, std::uint8_t bit, bool onWhenSet) {
  return {name, [bit, onWhenSet](const ConferenceRecord& c) { return OnOffText(((c.ConfFlags & bit) != 0) == onWhenSet); },
          [bit, onWhenSet](ConferenceRecord& c, std::string_view v) -> Refusal {
            const auto on = ParseOnOff(v);
            if (!on) return std::string("on or off is required");
            const bool set = *on == onWhenSet;
            c.ConfFlags = static_cast<std::uint8_t>(set ? (c.ConfFlags | bit) : (c.ConfFlags & ~bit));
            return std::nullopt;
          }};
}

// A stored length beyond the field shows as the empty list the tosser takes.
std::span<const std::uint8_t> ExportListOf(const ConferenceRecord& c) {
  // Tested before first(), whose behaviour is undefined for a count larger than the span.
  if (c.ExportCount > c.ExportList.size()) return {};
  return std::span<const std::uint8_t>(c.ExportList).first(c.ExportCount);
}

// Some of the lambdas hold ctx by reference, so the context must outlive the returned table.
std::vector<ConfField> EchoFields(const EchoContext& ctx) {
  return {
      {"tag", [](const ConferenceRecord& c) { return c.EchoTag; },
       [](ConferenceRecord& c, std::string_view v) -> Refusal {
         if (auto why = EchoTagRefusal(v)) return why;
         c.EchoTag = std::string(v);
         return std::nullopt;
       }},
      {"distribution", [&ctx](const ConferenceRecord& c) { return DistributionText(ExportListOf(c), ctx.links); },
       [&ctx](ConferenceRecord& c, std::string_view v) -> Refusal {
         DistributionResult r = ParseDistribution(v, ctx.links);
         if (!r.error.empty()) return r.error;
         // Clearing first keeps old links out of the unused tail: going from three entries to one
         // leaves zeros after the first. The error test comes before it, so a refused value leaves
         // the list as it was.
         c.ExportList.fill(0);
         std::copy(r.list.begin(), r.list.end(), c.ExportList.begin());
         c.ExportCount = static_cast<std::uint16_t>(r.list.size());
         return std::nullopt;
       }},
      {"charset", [](const ConferenceRecord& c) { return NameOf(kCharsetNames, c.ConfCharset); },
       [](ConferenceRecord& c, std::string_view v) -> Refusal {
         const auto set = ValueOf(kCharsetNames, kSettableCharsets, v);
         if (!set) return Choices(kCharsetNames, kSettableCharsets);
         c.ConfCharset = *set;
         return std::nullopt;
       }},
      {"origin", [](const ConferenceRecord& c) { return std::to_string(c.OriginIndex); },
       [](ConferenceRecord& c, std::string_view v) -> Refusal {
         const auto n = ParseNumber(v, 0, common::kOriginCount - 1);
         if (!n) return "the number of an origin line, " + NumberRangeText(0, common::kOriginCount - 1);
         c.OriginIndex = static_cast<std::uint8_t>(*n);
         return std::nullopt;
       }},
      {"address", [&ctx](const ConferenceRecord& c) { return OwnAddressText(c.AkaIndex, ctx.system); },
       [&ctx](ConferenceRecord& c, std::string_view v) -> Refusal {
         const OwnAddressResult r = ParseOwnAddress(v, ctx.system);
         if (!r.error.empty()) return r.error;
         c.AkaIndex = r.index;
         return std::nullopt;
       }},
      FlagField("convert_7bit", common::kConfNo7BitConversion, false),
      FlagField("strip_tearline", common::kConfStripTearLines, true),
      FlagField("sot_eot", common::kConfSotEotLines, true),
  };
}

// Records are indexed from 0, so conference 513 needs 514 whole records. One cut short at the end
// of the file counts as absent.
bool HasRecord(const ConferenceHeads& heads, std::size_t number) {
  return (number + 1) * common::kConferenceRecordSize <= heads.bytes.size();
}

// Has no bounds check of its own: the number must have passed HasRecord or InUse, or subspan would
// reach outside the bytes.
ConferenceRecord RecordAt(const ConferenceHeads& heads, std::size_t number) {
  const auto bytes = std::span<const std::byte>(heads.bytes)
                         .subspan(number * common::kConferenceRecordSize)
                         .first<common::kConferenceRecordSize>();
  return common::DecodeConference(bytes);
}

// 513 to TopConf, in the file, not erased, with a live name.
bool InUse(const ConferenceHeads& heads, const common::SystemRecord& system, std::size_t number) {
  // The range is tested before the 16-bit cast below, which would turn 66049 into 513 and look up
  // the wrong conference.
  if (number < common::kFirstConference || number > system.TopConf || number > common::kLastConference) return false;
  if (!HasRecord(heads, number)) return false;
  if (!heads.names.IsInUse(static_cast<std::uint16_t>(number))) return false;
  return (RecordAt(heads, number).ConfFlags & common::kConfErased) == 0;
}

std::string ShowOne(std::size_t number, const ConferenceRecord& c, const std::vector<ConfField>& echoFields) {
  const std::string prefix = "conf." + std::to_string(number) + ".echo.";
  std::string out = prefix + "type = " + TypeField().get(c) + "\n";
  if (!common::IsEchoConference(c)) return out;
  for (const ConfField& f : echoFields) out += prefix + std::string(f.name) + " = " + f.get(c) + "\n";
  return out;
}

}  // namespace

// Tests the form of the key, not whether the field exists. "conf.516.echo.tag" splits into 516 and
// "echo.tag" and passes; an unknown name after "echo." passes as well and is refused in
// SetConferenceEchoSetting.
bool IsConferenceEchoKey(std::string_view key) {
  if (!key.starts_with(kPrefix)) return false;
  const auto numbered = SplitNumberedKey(key.substr(kPrefix.size()));
  return numbered && numbered->rest.starts_with(kEchoPart);
}

std::string ShowConferenceEchoSettings(const ConferenceHeads& heads, const EchoContext& ctx) {
  std::string out;
  const std::vector<ConfField> echoFields = EchoFields(ctx);
  for (std::size_t n = common::kFirstConference; n <= ctx.system.TopConf && n <= common::kLastConference; ++n)
    if (InUse(heads, ctx.system, n)) out += ShowOne(n, RecordAt(heads, n), echoFields);
  return out;
}

std::optional<std::string> SetConferenceEchoSetting(ConferenceHeads& heads, const EchoContext& ctx,
                                                    std::string_view key, std::string_view value) {
  if (!IsConferenceEchoKey(key)) return UnknownKey(key);
  // The key test above has already made this split succeed, so the optional holds a value and
  // `rest` is long enough for the substr below.
  const auto numbered = SplitNumberedKey(key.substr(kPrefix.size()));
  const std::string_view name = numbered->rest.substr(kEchoPart.size());
  const std::vector<ConfField> echoFields = EchoFields(ctx);
  // Needs a name of its own because f may point to it, and that address later tells the type from
  // the fields that require an echo conference.
  const ConfField type = TypeField();
  const ConfField* f = name == type.name ? &type : FindField<ConferenceRecord>(echoFields, name);
  if (f == nullptr) return UnknownKey(key);
  const std::size_t number = numbered->number;
  if (!InUse(heads, ctx.system, number)) return "conference " + std::to_string(number) + " does not exist";

  ConferenceRecord c = RecordAt(heads, number);
  if (f != &type && !common::IsEchoConference(c))
    return "conference " + std::to_string(number) + " is not an echo conference (set conf." +
           std::to_string(number) + ".echo.type first)";
  // Comes before validation, so a stored value that could not be newly chosen, such as
  // "Macintosh", can be given again without a refusal.
  if (f->get(c) == value) return std::nullopt;  // unchanged: the record keeps its bytes
  // The setter works on the decoded copy, so a refusal leaves the bytes in heads untouched.
  if (auto why = SetField(*f, c, key, value)) return why;
  const auto encoded = common::EncodeConference(c);
  std::copy(encoded.begin(), encoded.end(),
            heads.bytes.begin() + static_cast<std::ptrdiff_t>(number * common::kConferenceRecordSize));
  return std::nullopt;
}

// Lists the tags in rising conference order. Empty and repeated tags are passed on as they are, so
// judging them is left to the caller.
std::vector<EchoTagUse> ConferenceEchoTags(const ConferenceHeads& heads, const common::SystemRecord& system) {
  std::vector<EchoTagUse> tags;
  for (std::size_t n = common::kFirstConference; n <= system.TopConf && n <= common::kLastConference; ++n) {
    if (!InUse(heads, system, n)) continue;
    const ConferenceRecord c = RecordAt(heads, n);
    if (common::IsEchoConference(c)) tags.push_back({static_cast<std::uint16_t>(n), c.EchoTag});
  }
  return tags;
}

}  // namespace tools
