// tools/settings.h: the settings of the system record as "key = value" text,
// the sysop's view of "dat/system.dat".
//
// Every field of the record has one stable key. Counters that the programs
// keep (text.count, next.text, ...) and the GIT's size are shown but cannot
// be changed here: a line that names one is accepted only with the value it
// already has, so the output of `show` can be applied back unchanged.
// Strings are code page 437 in the record and UTF-8 in the text.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/system_record.h"

namespace tools {

// All settings, one "key = value" line each, in a fixed order.
std::string ShowSettings(const common::SystemRecord& record);

// Sets one key; on refusal returns why ("unknown key", "bad value ...") and
// leaves the record unchanged.
[[nodiscard]] std::optional<std::string> SetSetting(common::SystemRecord& record, std::string_view key,
                                                    std::string_view value);

// Calls `set` with the key and value of each "key = value" line of text
// (blank lines and lines starting with "#" are skipped; blanks around key and
// value and a CR before the LF are dropped). Stops at the first refusal and
// returns it as "line N: ...".
using SetOne = std::function<std::optional<std::string>(std::string_view key, std::string_view value)>;
[[nodiscard]] std::optional<std::string> ApplySettingLines(std::string_view text, const SetOne& set);

// Applies a text of "key = value" lines (blank lines and lines starting with
// "#" are skipped). All or nothing: on the first bad line the record is left
// unchanged and the error says "line N: ...".
[[nodiscard]] std::optional<std::string> ApplySettings(common::SystemRecord& record, std::string_view text);

}  // namespace tools
