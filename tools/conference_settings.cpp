// tools/conference_settings.cpp: field tables over the conference record
// and its name; the rights list is read to keep its invariants, never
// written.
#include "tools/conference_settings.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "common/conference_record.h"
#include "common/rights_list.h"
#include "tools/setting_values.h"

namespace tools {
namespace {

using common::ConferenceRecord;
using Refusal = std::optional<std::string>;

// Shows and changes the general settings of conferences: the name, held in the name table, and the
// fields held in the conference record. Showing builds a field table for each conference in use,
// since some checks depend on its number. Setting finds the field, changes a decoded copy of the
// record and stores it if accepted; a name takes its own path into the name table. The rights list
// is consulted so that a new creator or default does not clash with its entries. Changes stay in
// the ConferenceHeads passed in.
constexpr std::string_view kPrefix = "conf.";
// Upper limit in days for both text_life and conf_life; 0 is accepted for either.
constexpr unsigned long kLongestLife = 365;

// Pairs a stored value with its text, so lookup goes by value when showing and by name when
// setting, and the order of the table carries no meaning.
struct RightsName {
  std::uint8_t value;
  std::string_view name;
};
constexpr std::array<RightsName, 5> kRightsNames{{
    {common::kRightsOpen, "open"},
    {common::kRightsClosed, "closed"},
    {common::kRightsReadOnly, "read-only"},
    {common::kRightsNoComments, "no-comments"},
    {common::kRightsReadProtected, "read-protected"},
}};

// Asks for the end of the record, not its start: the last one must be present in full before
// RecordAt may cut it out.
bool HasRecord(const ConferenceHeads& heads, std::size_t number) {
  return (number + 1) * common::kConferenceRecordSize <= heads.bytes.size();
}

ConferenceRecord RecordAt(const ConferenceHeads& heads, std::size_t number) {
  return common::DecodeConference(std::span<const std::byte>(heads.bytes)
                                      .subspan(number * common::kConferenceRecordSize)
                                      .first<common::kConferenceRecordSize>());
}

// The order of the tests matters: the range makes the cast to 16 bits harmless, and HasRecord must
// hold before RecordAt decodes the flags.
bool InUse(const ConferenceHeads& heads, const common::SystemRecord& system, std::size_t number) {
  if (number < common::kFirstConference || number > system.TopConf || number > common::kLastConference) return false;
  if (!HasRecord(heads, number) || !heads.names.IsInUse(static_cast<std::uint16_t>(number))) return false;
  return (RecordAt(heads, number).ConfFlags & common::kConfErased) == 0;
}

// The entries of the conference's rights list as stored; none when the file
// does not hold them (the store check reports that).
std::vector<common::RightsEntry> RightsOf(const ConferenceHeads& heads, const ConferenceRecord& c) {
  const std::size_t bytes = c.RightsCount * common::kRightsEntrySize;
  // Comparing the position first keeps the unsigned subtraction from wrapping, and subtracting
  // avoids a sum that could overflow. With 100 bytes in the file, position 90 and 20 bytes wanted,
  // 10 < 20 gives no entries.
  if (c.RightsListPos > heads.rights.size() || heads.rights.size() - c.RightsListPos < bytes) return {};
  return common::DecodeRightsList(std::span<const std::byte>(heads.rights).subspan(c.RightsListPos, bytes),
                                  c.RightsCount);
}

std::string Folded(std::string_view name) {
  std::string s(name);
  // The cast to unsigned char is required: tolower is undefined for negative values other than
  // EOF, which bytes above 127 become where char is signed.
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

// Expects the name in the store's own character set, as SetConferenceSetting converts it first, so
// the length limit counts stored bytes. Returns the reason for a refusal, or nullopt if the name
// may be used.
std::optional<std::string> ConferenceNameRefusal(const ConferenceHeads& heads, std::size_t number,
                                                 std::string_view name) {
  if (name.empty() || name.size() > common::kMaxNameLength) return std::string("a name of 1 to 35 characters is required");
  if (name.front() == '(' || name.front() == ' ') return std::string("a name may not start with '(' or a blank");
  // Without the cast, a letter such as E4h would be -28 where char is signed and be refused as a
  // control character.
  for (const char ch : name)
    if (static_cast<unsigned char>(ch) < 0x20) return std::string("a name may not hold control characters");
  const std::string folded = Folded(name);
  // Searches every number from 1, not just conferences, so a user's name blocks a conference as
  // well. Skipping the conference's own number lets it change the case of its name.
  for (std::uint16_t n = 1; n <= common::kLastNumber; ++n)
    if (n != number && heads.names.IsInUse(n) && Folded(heads.names.Name(n)) == folded)
      return "the name is already taken by number " + std::to_string(n);
  return std::nullopt;
}

namespace {

// Holds references, so it must not outlive the heads and system record. The number is carried
// along so that comment_link can refuse a link to the conference itself.
struct Context {
  const ConferenceHeads& heads;
  const common::SystemRecord& system;
  std::size_t number;
};

using ConfField = Field<ConferenceRecord>;

// Both limits are inclusive. The setter casts the number to the width of its field without a
// check, so `high` must fit that field.
ConfField NumberField(std::string_view name, unsigned long low, unsigned long high,
                      std::function<unsigned long(const ConferenceRecord&)> get,
                      std::function<void(ConferenceRecord&, unsigned long)> set) {
  return {name, [get](const ConferenceRecord& c) { return std::to_string(get(c)); },
          [low, high, set](ConferenceRecord& c, std::string_view v) -> Refusal {
            const auto n = ParseNumber(v, low, high);
            if (!n) return NumberRangeText(low, high);
            set(c, *n);
            return std::nullopt;
          }};
}

// Several setters keep ctx by reference, so it must live as long as the table. The limit for
// max_texts is read from the system record when the table is built.
std::vector<ConfField> Fields(const Context& ctx) {
  return {
      {"creator", [](const ConferenceRecord& c) { return std::to_string(c.Creator); },
       [&ctx](ConferenceRecord& c, std::string_view v) -> Refusal {
         const auto user = ParseNumber(v, 1, ctx.system.TopUser);
         // A number within range is not enough, since it may belong to no one; the name table
         // decides. The first test also guards the dereference in the second.
         if (!user || !ctx.heads.names.IsInUse(static_cast<std::uint16_t>(*user)))
           return std::string("the number of a user is required");
         // Keeps the rule that the creator has no entry of his own in the rights list. As the list
         // is not written here, such a user is refused instead of having his entry removed.
         if (common::FindRights(RightsOf(ctx.heads, c), static_cast<std::uint16_t>(*user)))
           return "user " + std::to_string(*user) + " has an entry in the rights list; make him creator in the board";
         c.Creator = static_cast<std::uint16_t>(*user);
         return std::nullopt;
       }},
      {"comment_link", [](const ConferenceRecord& c) { return std::to_string(c.CommentLink); },
       [&ctx](ConferenceRecord& c, std::string_view v) -> Refusal {
         const auto link = ParseNumber(v, 0, common::kLastConference);
         // 0 stands for no link and skips the other tests. For conference 516, "516" is refused as
         // a link to itself, while "515" passes if that conference is in use.
         if (!link || (*link != 0 && (*link == ctx.number || !InUse(ctx.heads, ctx.system, *link))))
           return std::string("0 or another conference in use is required");
         c.CommentLink = static_cast<std::uint16_t>(*link);
         return std::nullopt;
       }},
      NumberField("level", 1, 10, [](const ConferenceRecord& c) { return c.MinLevel; },
                  [](ConferenceRecord& c, unsigned long n) { c.MinLevel = static_cast<std::uint8_t>(n); }),
      NumberField("max_texts", 0, ctx.system.GitCapacity, [](const ConferenceRecord& c) { return c.MaxTexts; },
                  [](ConferenceRecord& c, unsigned long n) { c.MaxTexts = static_cast<std::uint16_t>(n); }),
      NumberField("text_life", 0, kLongestLife, [](const ConferenceRecord& c) { return c.TextLifeDays; },
                  [](ConferenceRecord& c, unsigned long n) { c.TextLifeDays = static_cast<std::uint16_t>(n); }),
      NumberField("conf_life", 0, kLongestLife, [](const ConferenceRecord& c) { return c.ConfLifeDays; },
                  [](ConferenceRecord& c, unsigned long n) { c.ConfLifeDays = static_cast<std::uint16_t>(n); }),
      {"default_rights",
       [](const ConferenceRecord& c) {
         for (const RightsName& r : kRightsNames)
           if (r.value == c.DefaultRights) return std::string(r.name);
         // A value without a name is shown as its number, which the setter takes back only while
         // it is unchanged.
         return std::to_string(c.DefaultRights);
       },
       [&ctx](ConferenceRecord& c, std::string_view v) -> Refusal {
         const auto* found = std::find_if(kRightsNames.begin(), kRightsNames.end(),
                                          [&](const RightsName& r) { return r.name == v; });
         if (found == kRightsNames.end())
           return std::string("open, closed, read-only, no-comments or read-protected is required");
         // An entry must differ from the default, so a default that some user already has as an
         // entry is refused. When RightsOf finds no readable list, there is nothing to clash with.
         for (const common::RightsEntry& e : RightsOf(ctx.heads, c))
           if (e.rights == found->value)
             return "user " + std::to_string(e.user) +
                    " has these rights in the rights list; change the default in the board, which removes such entries";
         c.DefaultRights = found->value;
         return std::nullopt;
       }},
  };
}

// Overwrites the record in place without checking bounds, so the number must already have passed
// InUse.
void Store(ConferenceHeads& heads, std::size_t number, const ConferenceRecord& c) {
  const auto encoded = common::EncodeConference(c);
  std::copy(encoded.begin(), encoded.end(),
            heads.bytes.begin() + static_cast<std::ptrdiff_t>(number * common::kConferenceRecordSize));
}

}  // namespace

// Leaves out what the echo settings claim: "conf.516.level" belongs here, "conf.516.echo.tag" does
// not. The remainder is not checked, so an unknown field is refused in SetConferenceSetting.
bool IsConferenceSettingKey(std::string_view key) {
  if (!key.starts_with(kPrefix)) return false;
  const auto numbered = SplitNumberedKey(key.substr(kPrefix.size()));
  return numbered && !numbered->rest.starts_with("echo.");
}

std::string ShowConferenceSettings(const ConferenceHeads& heads, const common::SystemRecord& system) {
  std::string out;
  for (std::size_t n = common::kFirstConference; n <= system.TopConf && n <= common::kLastConference; ++n) {
    if (!InUse(heads, system, n)) continue;
    const Context ctx{heads, system, n};
    const ConferenceRecord c = RecordAt(heads, n);
    const std::string prefix = "conf." + std::to_string(n) + ".";
    // Names are kept in the store's character set and shown as UTF-8; SetConferenceSetting
    // converts the other way.
    out += prefix + "name = " + StoreTextToUtf8(heads.names.Name(static_cast<std::uint16_t>(n))) + "\n";
    for (const ConfField& f : Fields(ctx)) out += prefix + std::string(f.name) + " = " + f.get(c) + "\n";
  }
  return out;
}

std::optional<std::string> SetConferenceSetting(ConferenceHeads& heads, const common::SystemRecord& system,
                                                std::string_view key, std::string_view value) {
  if (!IsConferenceSettingKey(key)) return UnknownKey(key);
  const auto numbered = SplitNumberedKey(key.substr(kPrefix.size()));
  const std::size_t number = numbered->number;
  const Context ctx{heads, system, number};
  const std::vector<ConfField> fields = Fields(ctx);
  const ConfField* f = FindField<ConferenceRecord>(fields, numbered->rest);
  // A null f has two meanings from here on: the key is either unknown, and refused here, or
  // "name", which has no entry in the field table.
  if (f == nullptr && numbered->rest != "name") return UnknownKey(key);
  if (!InUse(heads, system, number)) return "conference " + std::to_string(number) + " does not exist";
  if (f == nullptr) {
    const std::optional<std::string> name = StoreTextFromUtf8(value);
    if (!name) return "bad value for '" + std::string(key) + "': " + kNameCharsetRefusal;
    // Compared before the name rules are applied, so a name already stored can be given again even
    // if it would now be refused.
    if (heads.names.Name(static_cast<std::uint16_t>(number)) == *name) return std::nullopt;
    if (auto why = ConferenceNameRefusal(heads, number, *name)) return "bad value for '" + std::string(key) + "': " + *why;
    heads.names.SetInMemory(static_cast<std::uint16_t>(number), *name);
    return std::nullopt;
  }
  ConferenceRecord c = RecordAt(heads, number);
  // Also lets a stored value outside today's limits pass when repeated, such as a max_texts above
  // GitCapacity.
  if (f->get(c) == value) return std::nullopt;  // unchanged: the record keeps its bytes
  if (auto why = SetField(*f, c, key, value)) return why;
  Store(heads, number, c);
  return std::nullopt;
}

}  // namespace tools
