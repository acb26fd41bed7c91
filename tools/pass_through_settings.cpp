// tools/pass_through_settings.cpp: the pass-through areas as "key = value"
// lines, with no more areas accepted than the tosser can number below 768.
#include "tools/pass_through_settings.h"

#include <algorithm>
#include <vector>

#include "tools/setting_values.h"

namespace tools {
namespace {

using AreaField = Field<PassThruArea>;
using Refusal = std::optional<std::string>;

// The tosser gives the areas the numbers after the highest conference and
// stops before 768.
std::size_t MaxAreas(const common::SystemRecord& system) {
  // With TopConf 700 there is room for 67 areas, 701 to 767. The comparison keeps the unsigned
  // subtraction from wrapping when TopConf is above 767.
  return system.TopConf < 767 ? 767u - system.TopConf : 0u;
}

// The table drives both showing and setting. Its functions hold the context by reference, so the
// fields must not outlive it. Each setter checks its value before it touches the area, which
// leaves the area unchanged on a refusal.
std::vector<AreaField> AreaFields(const EchoContext& ctx) {
  return {
      {"tag", [](const PassThruArea& a) { return a.EchoTag; },
       [](PassThruArea& a, std::string_view v) -> Refusal {
         if (auto why = EchoTagRefusal(v)) return why;
         a.EchoTag = std::string(v);
         return std::nullopt;
       }},
      {"distribution", [&ctx](const PassThruArea& a) { return DistributionText(Distribution(a), ctx.links); },
       [&ctx](PassThruArea& a, std::string_view v) -> Refusal {
         DistributionResult r = ParseDistribution(v, ctx.links);
         if (!r.error.empty()) return r.error;
         // Clears the old indexes first, so that a shorter list leaves none of them behind it. The
         // copy relies on the parsed list having at most 32 entries.
         a.DistrList.fill(0);
         std::copy(r.list.begin(), r.list.end(), a.DistrList.begin());
         a.LinkCount = static_cast<std::uint16_t>(r.list.size());
         return std::nullopt;
       }},
      {"address", [&ctx](const PassThruArea& a) { return OwnAddressText(a.AkaIndex, ctx.system); },
       [&ctx](PassThruArea& a, std::string_view v) -> Refusal {
         const OwnAddressResult r = ParseOwnAddress(v, ctx.system);
         if (!r.error.empty()) return r.error;
         a.AkaIndex = r.index;
         return std::nullopt;
       }},
  };
}

Refusal SetCount(PassThruFile& file, const EchoContext& ctx, std::string_view key, std::string_view value) {
  // Restating the current count succeeds without any range check.
  if (value == std::to_string(file.areas.size())) return std::nullopt;
  // A file that already holds more areas than fit may keep or shrink them but not grow: with room
  // for 2 and 5 present, 0 to 5 is accepted. Shrinking drops areas from the end, and growing adds
  // blank ones.
  const std::size_t max = std::max(MaxAreas(ctx.system), file.areas.size());
  const auto n = ParseNumber(value, 0, max);
  if (!n) return "bad value for '" + std::string(key) + "': " + NumberRangeText(0, max);
  file.areas.resize(*n);
  return std::nullopt;
}

}  // namespace

// The count comes first, so that when the lines are applied in order the areas exist before their
// fields are set.
std::string ShowPassThruSettings(const PassThruFile& file, const EchoContext& ctx) {
  std::string out = "passthru.count = " + std::to_string(file.areas.size()) + "\n";
  const std::vector<AreaField> fields = AreaFields(ctx);
  for (std::size_t i = 0; i < file.areas.size(); ++i)
    for (const AreaField& f : fields)
      out += "passthru." + std::to_string(i + 1) + "." + std::string(f.name) + " = " + f.get(file.areas[i]) + "\n";
  return out;
}

std::optional<std::string> SetPassThruSetting(PassThruFile& file, const EchoContext& ctx, std::string_view key,
                                              std::string_view value) {
  constexpr std::string_view kPrefix = "passthru.";
  // Handled ahead of the numbered keys, as "count" has no area number to split off.
  if (key == "passthru.count") return SetCount(file, ctx, key, value);
  if (!key.starts_with(kPrefix)) return UnknownKey(key);
  const auto numbered = SplitNumberedKey(key.substr(kPrefix.size()));
  // One past the end is allowed, to add an area: with three areas, 4 is accepted and 5 is an
  // unknown key.
  if (!numbered || numbered->number < 1 || numbered->number > file.areas.size() + 1) return UnknownKey(key);
  const std::vector<AreaField> fields = AreaFields(ctx);
  const AreaField* f = FindField<PassThruArea>(fields, numbered->rest);
  if (f == nullptr) return UnknownKey(key);
  const std::size_t index = numbered->number - 1;
  // Existing areas are changed before the limit is looked at, so they stay editable even in a file
  // that holds too many.
  if (index < file.areas.size()) return SetField(*f, file.areas[index], key, value);

  if (file.areas.size() >= MaxAreas(ctx.system))
    return "bad value for '" + std::string(key) + "': only " + std::to_string(MaxAreas(ctx.system)) +
           " pass-through areas fit above the highest conference";
  // The new area is built aside and joins the file only once its value is accepted, so a refusal
  // adds nothing. A value that leaves it equal to a blank area, such as an index of 0, succeeds
  // without adding one.
  PassThruArea added;
  if (auto why = SetField(*f, added, key, value)) return why;
  if (!(added == PassThruArea{})) file.areas.push_back(std::move(added));
  return std::nullopt;
}

}  // namespace tools
