// tools/fido_settings.cpp: the key tables of "dat/fido.dat".
// A packet password is never shown: `show` prints its mask, and the mask
// given back keeps the stored password.
#include "tools/fido_settings.h"

#include <vector>

#include "tools/fido_address_text.h"
#include "tools/setting_values.h"

namespace tools {
namespace {

using common::FidoArchiver;
using common::FidoLink;
using common::FidoOption;
using common::FidoSetup;
using SetupField = Field<FidoSetup>;
using Refusal = std::optional<std::string>;

// Field widths of the records, terminating NUL included.
constexpr std::size_t kArchiverNameWidth = 14;
// Leaves room for 20 hexadecimal digits, which is a signature of at most 10 bytes.
constexpr std::size_t kSignatureWidth = 21;
constexpr std::size_t kCommandWidth = 81;

// Takes the width with its NUL and names the length a user can type: 81 becomes "at most 80
// characters".
Refusal TooLong(std::size_t width) { return "at most " + std::to_string(width - 1) + " characters"; }

// The functions capture the index and not the record, so one table works on any copy of the setup.
// Link `i` must exist by the time a getter or setter runs; SetNumbered appends a new record before
// it asks for the table.
std::vector<SetupField> LinkFields(std::size_t i) {
  return {
      {"address",
       [i](const FidoSetup& s) {
         const FidoLink& l = s.links[i];
         return l.address.zone == 0 ? std::string("none") : AddressText(l.address);
       },
       [i](FidoSetup& s, std::string_view v) -> Refusal {
         // Only the address is cleared. The slot stays, with its other fields, so the links after
         // it keep the indexes that distribution lists store.
         if (v == "none") {
           s.links[i].address = {};
           return std::nullopt;
         }
         const auto a = ParseAddress(v);
         // Zone 0 is refused because a link stored with it would count as a free slot.
         if (!a || a->zone == 0) return std::string("an address zone:net/node[.point] (zone 1 or more) or none is required");
         // The link itself is left out of the comparison, so setting its present address again is
         // accepted.
         for (std::size_t k = 0; k < s.links.size(); ++k)
           if (k != i && s.links[k].address == *a) return "already link " + std::to_string(k + 1);
         s.links[i].address = *a;
         return std::nullopt;
       }},
      {"password",
       [i](const FidoSetup& s) { return s.links[i].Password.empty() ? std::string() : std::string(kPasswordMask); },
       [i](FidoSetup& s, std::string_view v) -> Refusal {
         // Refusing the mask here keeps it from being stored as a real password, which `show`
         // could not tell from a masked one.
         if (v == kPasswordMask) return std::string("the mask keeps a password, and this link has none");
         if (v.size() > common::kFidoPasswordMax) return TooLong(common::kFidoPasswordMax + 1);
         if (!IsOneAsciiWord(v)) return std::string("a password is printable ASCII without blanks");
         s.links[i].Password = std::string(v);
         return std::nullopt;
       }},
      {"archiver", [i](const FidoSetup& s) { return std::to_string(s.links[i].ArchiverIndex + 1u); },
       [i](FidoSetup& s, std::string_view v) -> Refusal {
         // Archivers are numbered from 1 in the text and from 0 in the record, so "1" is stored as
         // 0. With no archivers there is no valid number to offer, hence the separate refusal.
         if (s.archivers.empty()) return std::string("there are no archivers (see fido.archiver.count)");
         const auto n = ParseNumber(v, 1, s.archivers.size());
         if (!n) return "the number of an archiver, " + NumberRangeText(1, s.archivers.size());
         s.links[i].ArchiverIndex = static_cast<std::uint8_t>(*n - 1);
         return std::nullopt;
       }},
      {"fakenet", [i](const FidoSetup& s) { return std::to_string(s.links[i].Fakenet); },
       [i](FidoSetup& s, std::string_view v) -> Refusal {
         const auto n = ParseNumber(v, 0, 65535);
         if (!n) return NumberRangeText(0, 65535);
         s.links[i].Fakenet = static_cast<std::uint16_t>(*n);
         return std::nullopt;
       }},
  };
}

// Builds the field for any of the archiver's strings from a pointer to the member. `width` counts
// the NUL, so a text of exactly `width` characters is refused.
SetupField ArchiverText(std::string_view name, std::size_t i, std::string FidoArchiver::*field, std::size_t width) {
  return {name, [i, field](const FidoSetup& s) { return s.archivers[i].*field; },
          [i, field, width](FidoSetup& s, std::string_view v) -> Refusal {
            if (v.size() > width - 1) return TooLong(width);
            if (!IsAsciiText(v)) return std::string("printable ASCII is required");
            s.archivers[i].*field = std::string(v);
            return std::nullopt;
          }};
}

std::vector<SetupField> ArchiverFields(std::size_t i) {
  return {
      ArchiverText("name", i, &FidoArchiver::Name, kArchiverNameWidth),
      {"signature", [i](const FidoSetup& s) { return s.archivers[i].Signature; },
       [i](FidoSetup& s, std::string_view v) -> Refusal {
         // The digits are collected in a separate string and stored only after all checks, so a
         // refusal leaves the old signature. "504B0304" is stored as "504b0304".
         std::string hex;
         for (const char c : v) {
           const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           if (!digit) return std::string("hexadecimal digits are required");
           hex.push_back(c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c);
         }
         // The tosser compares whole bytes, two digits each, in lower case.
         if (hex.size() % 2 != 0) return std::string("two hexadecimal digits per byte are required");
         if (hex.size() > kSignatureWidth - 1) return TooLong(kSignatureWidth);
         s.archivers[i].Signature = hex;
         return std::nullopt;
       }},
      {"signature_offset", [i](const FidoSetup& s) { return std::to_string(s.archivers[i].SignatureOffset); },
       [i](FidoSetup& s, std::string_view v) -> Refusal {
         // The sign is taken off and the digits are parsed alone. The limit depends on the sign
         // because a 32-bit number reaches one further down, to -2147483648, than up, to
         // 2147483647.
         const bool negative = !v.empty() && v.front() == '-';
         const auto n = ParseNumber(negative ? v.substr(1) : v, 0, negative ? 2147483648ul : 2147483647ul);
         if (!n) return std::string("a byte offset (negative: from the end of the file) is required");
         // The negation is done in a wider type, since 2147483648 does not fit 32 bits until it is
         // negative.
         s.archivers[i].SignatureOffset =
             negative ? static_cast<std::int32_t>(-static_cast<long long>(*n)) : static_cast<std::int32_t>(*n);
         return std::nullopt;
       }},
      ArchiverText("pack", i, &FidoArchiver::PackCommand, kCommandWidth),
      ArchiverText("unpack", i, &FidoArchiver::UnpackCommand, kCommandWidth),
  };
}

// The option's enumerator is its index in the options array. Any nonzero stored value shows as on,
// while setting it writes exactly 1 or 0.
SetupField OptionField(std::string_view name, FidoOption option) {
  const auto at = static_cast<std::size_t>(option);
  return {name, [at](const FidoSetup& s) { return OnOffText(s.options[at] != 0); },
          [at](FidoSetup& s, std::string_view v) -> Refusal {
            const auto on = ParseOnOff(v);
            if (!on) return std::string("on or off is required");
            s.options[at] = *on ? 1 : 0;
            return std::nullopt;
          }};
}

// Built once and shared, which is possible because no option depends on a record index. The static
// storage also keeps the pointer that SetFidoSetting gets from FindField valid.
const std::vector<SetupField>& OptionFields() {
  static const std::vector<SetupField> fields = {
      OptionField("swap", FidoOption::kSwap),
      OptionField("keep_bad", FidoOption::kKeepBad),
      OptionField("sysop_netmail", FidoOption::kSysopNetmail),
      OptionField("rescan_semaphores", FidoOption::kRescanSemaphores),
      OptionField("bounce", FidoOption::kBounce),
      {"open_inbound", [](const FidoSetup& s) { return OnOffText(s.openInbound); },
       [](FidoSetup& s, std::string_view v) -> Refusal {
         const auto on = ParseOnOff(v);
         if (!on) return std::string("on or off is required");
         s.openInbound = *on;
         return std::nullopt;
       }},
  };
  return fields;
}

bool LinkInUse(const FidoLink& l) { return l.address.zone != 0; }

// Both have the signature SetNumbered expects for `fresh`. A new link depends on the setup it
// joins, while a new archiver starts empty.
FidoLink FreshLink(const FidoSetup& s) { return NewLink(s); }
FidoArchiver FreshArchiver(const FidoSetup&) { return {}; }

SetupField LinkCountField() {
  return {"count", [](const FidoSetup& s) { return std::to_string(s.links.size()); },
          [](FidoSetup& s, std::string_view v) -> Refusal {
            const auto n = ParseNumber(v, 0, kMaxFidoLinks);
            if (!n) return NumberRangeText(0, kMaxFidoLinks);
            // Only the links that would be cut off are checked: going from 5 to 3 looks at links 4
            // and 5. When the count grows, the loop does not run.
            for (std::size_t k = *n; k < s.links.size(); ++k)
              if (LinkInUse(s.links[k]))
                return "link " + std::to_string(k + 1) + " is in use; set fido.link." + std::to_string(k + 1) +
                       ".address = none first";
            // Added slots get the preselected archiver but no address, so they stay free until one
            // is set.
            const FidoLink fresh = NewLink(s);
            s.links.resize(*n, fresh);
            return std::nullopt;
          }};
}

SetupField ArchiverCountField() {
  return {"count", [](const FidoSetup& s) { return std::to_string(s.archivers.size()); },
          [](FidoSetup& s, std::string_view v) -> Refusal {
            const auto n = ParseNumber(v, 0, kMaxFidoArchivers);
            if (!n) return NumberRangeText(0, kMaxFidoArchivers);
            // An archiver cannot be dropped while a used link packs with it: going from 3 to 2 is
            // refused if a link holds index 2. Free links do not block the change, nor does an
            // index that is already past the present archivers.
            for (std::size_t k = 0; k < s.links.size(); ++k) {
              const std::size_t a = s.links[k].ArchiverIndex;
              if (LinkInUse(s.links[k]) && a >= *n && a < s.archivers.size())
                return "link " + std::to_string(k + 1) + " packs with archiver " + std::to_string(a + 1);
            }
            s.archivers.resize(*n);
            return std::nullopt;
          }};
}

// "<n>.<field>" of a numbered record: n from 1 to one past the last record,
// which adds the record when the change is accepted and leaves it something
// other than an empty record.
template <typename Record>
Refusal SetNumbered(FidoSetup& setup, std::vector<Record> FidoSetup::*records, std::size_t max,
                    std::vector<SetupField> (*fieldsOf)(std::size_t), Record (*fresh)(const FidoSetup&),
                    std::string_view key, std::string_view rest, std::string_view value) {
  const auto numbered = SplitNumberedKey(rest);
  const std::size_t count = (setup.*records).size();
  // With 2 records, number 3 adds one and number 4 is an unknown key, so records are added without
  // gaps.
  if (!numbered || numbered->number < 1 || numbered->number > count + 1 || numbered->number > max)
    return UnknownKey(key);
  const std::size_t index = numbered->number - 1;
  // All work is done on a copy, so an unknown field or a refused value leaves the setup unchanged
  // and adds no half-filled record.
  FidoSetup changed = setup;
  const Record added = fresh(setup);
  // The record has to be in place before the setter runs, because the setter reaches it by index.
  if (index == count) (changed.*records).push_back(added);
  const std::vector<SetupField> fields = fieldsOf(index);
  // `f` points into `fields`, so the table must be kept in a variable until the setter has run.
  const SetupField* f = FindField<FidoSetup>(fields, numbered->rest);
  if (f == nullptr) return UnknownKey(key);
  if (auto why = SetField(*f, changed, key, value)) return why;
  // A value that leaves the new record as it started, such as "none" for the address of the next
  // link, is accepted without adding anything.
  if (index == count && (changed.*records).back() == added) return std::nullopt;
  setup = std::move(changed);
  return std::nullopt;
}

void ShowFields(std::string& out, std::string_view prefix, const std::vector<SetupField>& fields, const FidoSetup& s) {
  for (const SetupField& f : fields) out += std::string(prefix) + std::string(f.name) + " = " + f.get(s) + "\n";
}

}  // namespace

// The number that opens each entry is the offset of the signature, so LHA's is looked for two
// bytes into the file. NewLink finds ZIP by its name and not by its place here, so the order may
// change but that name may not.
std::vector<FidoArchiver> DefaultArchivers() {
  return {
      {0, "ZIP", "504b0304", "zip -j -q %a %f", "unzip -j -n -qq %a"},
      {0, "ARJ", "60ea", "arj a -e -y %a %f", "arj e -n -y %a"},
      {2, "LHA", "2d6c68", "lha aq %a %f", "lha eqi %a"},
  };
}

// The first archiver named exactly "ZIP" is chosen. If there is none, the link keeps the index it
// is constructed with.
FidoLink NewLink(const FidoSetup& setup) {
  FidoLink link;
  for (std::size_t i = 0; i < setup.archivers.size(); ++i) {
    if (setup.archivers[i].Name != "ZIP") continue;
    link.ArchiverIndex = static_cast<std::uint8_t>(i);
    break;
  }
  return link;
}

// Archivers come before links because a link's archiver number is checked against the archivers
// present. Each count comes before its records for a similar reason: setting it creates the slots
// that the numbered keys then fill.
std::string ShowFidoSettings(const FidoSetup& setup) {
  std::string out;
  ShowFields(out, "fido.archiver.", {ArchiverCountField()}, setup);
  for (std::size_t i = 0; i < setup.archivers.size(); ++i)
    ShowFields(out, "fido.archiver." + std::to_string(i + 1) + ".", ArchiverFields(i), setup);
  ShowFields(out, "fido.link.", {LinkCountField()}, setup);
  for (std::size_t i = 0; i < setup.links.size(); ++i)
    ShowFields(out, "fido.link." + std::to_string(i + 1) + ".", LinkFields(i), setup);
  ShowFields(out, "fido.option.", OptionFields(), setup);
  return out;
}

std::optional<std::string> SetFidoSetting(FidoSetup& setup, std::string_view key, std::string_view value) {
  constexpr std::string_view kLink = "fido.link.", kArchiver = "fido.archiver.", kOption = "fido.option.";
  // The two count keys are matched in full first. They share their prefixes with the numbered
  // keys, and SetNumbered would refuse "count" because it is not a number.
  if (key == "fido.link.count") return SetField(LinkCountField(), setup, key, value);
  if (key == "fido.archiver.count") return SetField(ArchiverCountField(), setup, key, value);
  if (key.starts_with(kLink))
    return SetNumbered(setup, &FidoSetup::links, kMaxFidoLinks, LinkFields, FreshLink, key,
                       key.substr(kLink.size()), value);
  if (key.starts_with(kArchiver))
    return SetNumbered(setup, &FidoSetup::archivers, kMaxFidoArchivers, ArchiverFields, FreshArchiver, key,
                       key.substr(kArchiver.size()), value);
  if (key.starts_with(kOption)) {
    // An option name that is not found falls through to the same refusal as an unknown prefix.
    const SetupField* f = FindField<FidoSetup>(OptionFields(), key.substr(kOption.size()));
    if (f != nullptr) return SetField(*f, setup, key, value);
  }
  return UnknownKey(key);
}

}  // namespace tools
