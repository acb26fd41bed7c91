// tools/settings.cpp: the key table of the system record.
// A key whose setter is empty is kept by the programs: it is accepted only
// with the value it already has.
#include "tools/settings.h"

#include <charconv>
#include <functional>
#include <vector>

#include "tools/setting_values.h"

namespace tools {
namespace {

using common::SystemRecord;
using Getter = std::function<std::string(const SystemRecord&)>;
// Returns the refusal, or nullopt after changing the record.
using Setter = std::function<std::optional<std::string>(SystemRecord&, std::string_view)>;

// The key is an owned string because many keys are put together at run time. The getter must be
// set, since ShowSettings calls it for every entry; only the setter may be empty.
struct Setting {
  std::string key;
  Getter get;
  Setter set;  // empty: kept by the programs, shown only
};

// Calls within this unnamed namespace find this function before the one of the same name in
// setting_values.h, so a change to the shared one does not reach the settings here.
std::optional<unsigned long> ParseNumber(std::string_view v, unsigned long min, unsigned long max) {
  unsigned long n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size() || n < min || n > max)
    return std::nullopt;
  return n;
}

std::string RangeText(unsigned long min, unsigned long max) {
  return "a number from " + std::to_string(min) + " to " + std::to_string(max) + " is required";
}

// The empty setter is what marks the entry as read-only; SetSetting tests for it.
Setting Counter(std::string key, std::function<unsigned long(const SystemRecord&)> value) {
  return {std::move(key), [value](const SystemRecord& r) { return std::to_string(value(r)); }, {}};
}

// The cast to T cuts nothing as long as `max` fits the field, so whoever adds an entry must choose
// `max` by the field's type. T itself follows from the member pointer.
template <typename T>
Setting Number(std::string key, T SystemRecord::*field, unsigned long min, unsigned long max) {
  return {std::move(key), [field](const SystemRecord& r) { return std::to_string(r.*field); },
          [field, min, max](SystemRecord& r, std::string_view v) -> std::optional<std::string> {
            const auto n = ParseNumber(v, min, max);
            if (!n) return RangeText(min, max);
            r.*field = static_cast<T>(*n);
            return std::nullopt;
          }};
}

// One accessor serves both reading and writing, which is why it takes a record that is not const.
// The getter casts const away to call it and only reads through the reference, so an accessor
// given here must not change the record.
Setting ByteOf(std::string key, std::function<std::uint8_t&(SystemRecord&)> at) {
  return {std::move(key), [at](const SystemRecord& r) { return std::to_string(at(const_cast<SystemRecord&>(r))); },
          [at](SystemRecord& r, std::string_view v) -> std::optional<std::string> {
            const auto n = ParseNumber(v, 0, 255);
            if (!n) return RangeText(0, 255);
            at(r) = static_cast<std::uint8_t>(*n);
            return std::nullopt;
          }};
}

// Conference numbers: 0 for none, else an ordinary conference.
Setting ConfOf(std::string key, std::function<std::uint16_t&(SystemRecord&)> at) {
  return {std::move(key), [at](const SystemRecord& r) { return std::to_string(at(const_cast<SystemRecord&>(r))); },
          [at](SystemRecord& r, std::string_view v) -> std::optional<std::string> {
            const auto n = ParseNumber(v, 0, 768);
            // The range check alone lets 1 to 512 through, so they are refused separately: 0 and
            // 513 pass, 512 and 769 do not.
            if (!n || (*n != 0 && *n < 513)) return std::string("0 or a conference number from 513 to 768 is required");
            at(r) = static_cast<std::uint16_t>(*n);
            return std::nullopt;
          }};
}

// The text is converted to CP437 before anything is measured, so the limit counts stored bytes:
// "å" takes two bytes in UTF-8 but counts as one here. With `directory` set, a missing final
// separator is added, while an empty setting stays empty.
Setting Text(std::string key, std::function<std::string&(SystemRecord&)> at, std::size_t width,
             bool directory = false) {
  return {std::move(key), [at](const SystemRecord& r) { return StoreTextToUtf8(at(const_cast<SystemRecord&>(r))); },
          [at, width, directory](SystemRecord& r, std::string_view v) -> std::optional<std::string> {
            std::optional<std::string> cp = StoreTextFromUtf8(v);
            if (!cp) return std::string("characters outside code page 437 or control characters");
            // The programs join file names straight onto directory settings.
            if (directory && !cp->empty() && cp->back() != '\\' && cp->back() != '/') cp->push_back('\\');
            // Checked after the separator is added, so that counts too. With a width of 6, "C:\IN"
            // has 5 characters but becomes "C:\IN\" with 6 and is refused, as at most 5 are
            // allowed.
            if (cp->size() > width - 1) return "at most " + std::to_string(width - 1) + " characters";
            at(r) = *cp;
            return std::nullopt;
          }};
}

// Works on SysFlags alone, and the other bits of the word keep their values. `bit` should be a
// mask, not a bit number.
Setting Flag(std::string key, std::uint16_t bit) {
  return {std::move(key), [bit](const SystemRecord& r) { return std::string((r.SysFlags & bit) ? "on" : "off"); },
          [bit](SystemRecord& r, std::string_view v) -> std::optional<std::string> {
            if (v != "on" && v != "off") return std::string("on or off is required");
            r.SysFlags = static_cast<std::uint16_t>(v == "on" ? (r.SysFlags | bit) : (r.SysFlags & ~bit));
            return std::nullopt;
          }};
}

// Turns minutes since midnight into two-digit hours and minutes: 425 is 7 * 60 + 5 and gives
// "07:05".
std::string ClockText(std::uint16_t minutes) {
  const unsigned h = minutes / 60u, m = minutes % 60u;
  return (h < 10 ? "0" : "") + std::to_string(h) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

// Stores a time of day as minutes since midnight, from 0 for 00:00 to 1439 for 23:59.
Setting Clock(std::string key, std::uint16_t SystemRecord::*field) {
  return {std::move(key), [field](const SystemRecord& r) { return ClockText(r.*field); },
          [field](SystemRecord& r, std::string_view v) -> std::optional<std::string> {
            const std::size_t colon = v.find(':');
            const std::string bad = "a time of day HH:MM is required";
            if (colon == std::string_view::npos) return bad;
            const auto h = ParseNumber(v.substr(0, colon), 0, 23);
            const auto m = ParseNumber(v.substr(colon + 1), 0, 59);
            // The colon and what follows must be exactly three characters, so the minutes need two
            // digits while the hour may have one: "7:05" is stored as 425, "7:5" is refused. A
            // second colon ends up in the minutes and fails there as no digit.
            if (!h || !m || colon == 0 || v.size() - colon != 3) return bad;
            r.*field = static_cast<std::uint16_t>(*h * 60 + *m);
            return std::nullopt;
          }};
}

// A point of 0 is left out, and ParseAka reads a missing point as 0, so the shorter form comes
// back as the same address.
std::string AkaText(const common::AkaAddress& a) {
  std::string s = std::to_string(a.zone) + ":" + std::to_string(a.net) + "/" + std::to_string(a.node);
  if (a.point != 0) s += "." + std::to_string(a.point);
  return s;
}

// Cuts the text at the first colon, the first slash and the first dot after that slash. In
// "2:200/100.5" these are at 1, 5 and 9, which gives zone 2, net 200, node 100 and point 5.
// Anything out of place, such as a dot before the slash, lands inside a number and makes
// ParseNumber refuse it.
std::optional<common::AkaAddress> ParseAka(std::string_view v) {
  const std::size_t colon = v.find(':'), slash = v.find('/');
  if (colon == std::string_view::npos || slash == std::string_view::npos || slash < colon) return std::nullopt;
  const std::size_t dot = v.find('.', slash);
  const auto zone = ParseNumber(v.substr(0, colon), 0, 65535);
  const auto net = ParseNumber(v.substr(colon + 1, slash - colon - 1), 0, 65535);
  const auto node = ParseNumber(v.substr(slash + 1, dot == std::string_view::npos ? std::string_view::npos
                                                                                    : dot - slash - 1),
                                0, 65535);
  // Stays 0 when there is no dot. A dot with nothing after it gives an empty number, so
  // "2:200/100." is refused rather than read as point 0.
  std::optional<unsigned long> point = 0;
  if (dot != std::string_view::npos) point = ParseNumber(v.substr(dot + 1), 0, 65535);
  if (!zone || !net || !node || !point) return std::nullopt;
  return common::AkaAddress{static_cast<std::uint16_t>(*zone), static_cast<std::uint16_t>(*net),
                            static_cast<std::uint16_t>(*node), static_cast<std::uint16_t>(*point)};
}

// Keys count from 1 and the array from 0: "aka.1.address" is Aka[0].
Setting Aka(std::size_t i) {
  return {"aka." + std::to_string(i + 1) + ".address", [i](const SystemRecord& r) { return AkaText(r.Aka[i]); },
          [i](SystemRecord& r, std::string_view v) -> std::optional<std::string> {
            const auto a = ParseAka(v);
            if (!a) return std::string("an address zone:net/node or zone:net/node.point is required");
            r.Aka[i] = *a;
            return std::nullopt;
          }};
}

// The order of the entries is the order in which ShowSettings prints them. Keys must be unique,
// since Find stops at the first match and a second entry with the same key could be shown but
// never set.
std::vector<Setting> BuildTable() {
  std::vector<Setting> t;
  t.push_back(Text("board.name", [](SystemRecord& r) -> std::string& { return r.BbsName; }, common::kBbsNameWidth));
  // These entries have no setter. Text that lists them is still accepted as long as each carries
  // the value the record already has.
  t.push_back(Counter("data.version", [](const SystemRecord& r) { return r.DataVersion; }));
  t.push_back(Counter("git.capacity", [](const SystemRecord& r) { return r.GitCapacity; }));
  t.push_back(Counter("text.count", [](const SystemRecord& r) { return r.TextCount; }));
  t.push_back(Counter("next.text", [](const SystemRecord& r) { return r.NextText; }));
  t.push_back(Counter("login.count", [](const SystemRecord& r) { return r.LoginCount; }));
  t.push_back(Counter("user.count", [](const SystemRecord& r) { return r.UserCount; }));
  t.push_back(Counter("user.top", [](const SystemRecord& r) { return r.TopUser; }));
  t.push_back(Counter("conf.count", [](const SystemRecord& r) { return r.ConfCount; }));
  t.push_back(Counter("conf.top", [](const SystemRecord& r) { return r.TopConf; }));
  t.push_back(Counter("version.stamp", [](const SystemRecord& r) { return r.VersionStamp; }));
  t.push_back(Counter("program.stamp", [](const SystemRecord& r) { return r.ProgramStamp; }));
  // The lambdas capture the index by value because they live in the table long after the loop has
  // ended; a reference would dangle. The same holds for the other loops below.
  for (std::size_t l = 0; l < common::kUserLevels; ++l)
    t.push_back({"time.level" + std::to_string(l + 1),
                 [l](const SystemRecord& r) { return std::to_string(r.SessionMinutes[l]); },
                 [l](SystemRecord& r, std::string_view v) -> std::optional<std::string> {
                   const auto n = ParseNumber(v, 0, 65535);
                   if (!n) return RangeText(0, 65535);
                   r.SessionMinutes[l] = static_cast<std::uint16_t>(*n);
                   return std::nullopt;
                 }});
  t.push_back(Clock("yell.start", &SystemRecord::YellFrom));
  t.push_back(Clock("yell.end", &SystemRecord::YellTo));
  t.push_back(Flag("flag.closed", common::kSysClosed));
  t.push_back(Flag("flag.keyboard_locked", common::kSysKeyboardLocked));
  t.push_back(Flag("flag.priv_locked", common::kSysPrivLocked));
  t.push_back(Flag("flag.snoop", common::kSysSnoop));
  t.push_back(Flag("flag.file_safety", common::kSysFileSafety));
  t.push_back(Flag("flag.extra_safety", common::kSysExtraSafety));
  t.push_back(Flag("flag.login_with_u", common::kSysAllowCommandLineLogin));
  t.push_back(Flag("flag.rename", common::kSysAllowRename));
  t.push_back(Flag("flag.use_break", common::kSysUseBreak));
  t.push_back(Flag("flag.rebuild_areas", common::kSysRebuildAreas));
  // Written out because Flag changes SysFlags, while this bit lies in the narrower LogFlags.
  t.push_back({"log.enabled", [](const SystemRecord& r) { return std::string((r.LogFlags & common::kLogEnabled) ? "on" : "off"); },
               [](SystemRecord& r, std::string_view v) -> std::optional<std::string> {
                 if (v != "on" && v != "off") return std::string("on or off is required");
                 r.LogFlags = static_cast<std::uint8_t>(v == "on" ? (r.LogFlags | common::kLogEnabled)
                                                                  : (r.LogFlags & ~common::kLogEnabled));
                 return std::nullopt;
               }});
  t.push_back(ConfOf("conf.presentation", [](SystemRecord& r) -> std::uint16_t& { return r.PresentationConf; }));
  t.push_back(ConfOf("conf.special", [](SystemRecord& r) -> std::uint16_t& { return r.SpecialConf; }));
  t.push_back(ConfOf("conf.note", [](SystemRecord& r) -> std::uint16_t& { return r.NoteConf; }));
  t.push_back(ConfOf("conf.dupe", [](SystemRecord& r) -> std::uint16_t& { return r.DupeConf; }));
  // Numbered from 1 in the key, so "conf.auto1" is slot 0.
  for (std::size_t i = 0; i < common::kAutoConfSlots; ++i)
    t.push_back(ConfOf("conf.auto" + std::to_string(i + 1),
                       [i](SystemRecord& r) -> std::uint16_t& { return r.AutoConfs[i]; }));
  t.push_back(Number("filearea.count", &SystemRecord::FileAreaCount, 0, 65535));
  t.push_back(Number("filearea.max", &SystemRecord::FileAreaMax, 0, 65535));
  t.push_back(ByteOf("flow.control", [](SystemRecord& r) -> std::uint8_t& { return r.FlowControl; }));
  // The `true` in the entries below marks them as directories, which get the final separator;
  // without it a file name would be joined onto the last directory's name.
  const std::size_t dw = common::kDirWidth;
  t.push_back(Text("dir.inbound", [](SystemRecord& r) -> std::string& { return r.InboundDir; }, dw, true));
  t.push_back(Text("dir.outbound", [](SystemRecord& r) -> std::string& { return r.OutboundDir; }, dw, true));
  t.push_back(Text("dir.netmail", [](SystemRecord& r) -> std::string& { return r.NetmailDir; }, dw, true));
  t.push_back(Text("dir.log", [](SystemRecord& r) -> std::string& { return r.LogDir; }, dw, true));
  t.push_back(Text("dir.nodelist", [](SystemRecord& r) -> std::string& { return r.NodelistDir; }, dw, true));
  t.push_back(Text("dir.semaphore", [](SystemRecord& r) -> std::string& { return r.SemaphoreDir; },
                   common::kSemaphoreDirWidth, true));
  t.push_back(Text("editor.command", [](SystemRecord& r) -> std::string& { return r.EditorCommand; },
                   common::kEditorCommandWidth));
  t.push_back(Text("editor.command2", [](SystemRecord& r) -> std::string& { return r.EditorCommand2; },
                   common::kEditorCommandWidth));
  // Origins keep their array index in the key, starting at "origin.0", unlike the addresses below,
  // which start at 1.
  for (std::size_t i = 0; i < common::kOriginCount; ++i)
    t.push_back(Text("origin." + std::to_string(i), [i](SystemRecord& r) -> std::string& { return r.Origins[i]; },
                     common::kOriginWidth));
  // The count is a setting of its own. All kMaxAkas addresses are shown and can be set whatever it
  // says, and setting an address does not raise it.
  t.push_back(Number("aka.count", &SystemRecord::AkaCount, 0, common::kMaxAkas));
  for (std::size_t i = 0; i < common::kMaxAkas; ++i) {
    t.push_back(Aka(i));
    t.push_back(Text("aka." + std::to_string(i + 1) + ".network",
                     [i](SystemRecord& r) -> std::string& { return r.AkaNetName[i]; }, common::kAkaNetNameWidth));
  }
  // One limit serves both tables, so each needs at least kColourSlots entries. The two kinds
  // alternate in the output: colour.0, attribute.0, colour.1 and so on.
  for (std::size_t i = 0; i < common::kColourSlots; ++i) {
    t.push_back(ByteOf("colour." + std::to_string(i), [i](SystemRecord& r) -> std::uint8_t& { return r.ColourTable[i]; }));
    t.push_back(ByteOf("attribute." + std::to_string(i), [i](SystemRecord& r) -> std::uint8_t& { return r.AttrTable[i]; }));
  }
  return t;
}

// Built at the first call and kept until the program ends. It is not changed after that, so the
// pointers Find hands out stay valid.
const std::vector<Setting>& Table() {
  static const std::vector<Setting> table = BuildTable();
  return table;
}

// Compares the whole key, with upper and lower case distinct.
const Setting* Find(std::string_view key) {
  for (const Setting& s : Table())
    if (s.key == key) return &s;
  return nullptr;
}

// The carriage return is taken only from the end, which makes lines ending in CR LF read like
// those ending in LF. The result points into the caller's text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Each line has the "key = value" form that ApplySettingLines reads.
std::string ShowSettings(const SystemRecord& record) {
  std::string out;
  for (const Setting& s : Table()) out += s.key + " = " + s.get(record) + "\n";
  return out;
}

// An entry without a setter accepts its present value as no change. One with a setter passes every
// value through it, even the present one, so that is checked like any other.
std::optional<std::string> SetSetting(SystemRecord& record, std::string_view key, std::string_view value) {
  const Setting* s = Find(key);
  if (s == nullptr) return "unknown key '" + std::string(key) + "'";
  if (!s->set) {
    if (s->get(record) == value) return std::nullopt;
    return "'" + std::string(key) + "' is kept by the programs and cannot be changed";
  }
  // The setter works on a copy, so a refusal leaves the caller's record as it was whatever the
  // setter did before refusing.
  SystemRecord changed = record;
  if (auto why = s->set(changed, value)) return "bad value for '" + std::string(key) + "': " + *why;
  record = std::move(changed);
  return std::nullopt;
}

// Stops at the first refusal, but the lines before it have already gone to `set`. A caller that
// wants all or nothing must let `set` work on a copy, as ApplySettings does.
std::optional<std::string> ApplySettingLines(std::string_view text, const SetOne& set) {
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    // Blank lines and comments count too, so the number in a message is the one an editor shows.
    ++lineNumber;
    const std::size_t eol = text.find('\n');
    const std::string_view raw = text.substr(0, eol);
    // A last line without a line end leaves the text empty, which ends the loop after that line.
    text = eol == std::string_view::npos ? std::string_view{} : text.substr(eol + 1);
    const std::string_view line = Trim(raw);
    // A "#" starts a comment only as the first character after blanks; further on it belongs to
    // the value, so "board.name = A # B" sets "A # B".
    if (line.empty() || line.front() == '#') continue;
    // Only the first "=" divides the line, so a value may contain more: "editor.command = ed -x=1"
    // gives the value "ed -x=1". Nothing after the sign is an empty value, which is passed on to
    // the setter.
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      return "line " + std::to_string(lineNumber) + ": \"key = value\" expected";
    if (auto why = set(Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))))
      return "line " + std::to_string(lineNumber) + ": " + *why;
  }
  return std::nullopt;
}

// Applies all lines or none, since the copy replaces the record only after the last one is
// accepted. Lines work on the same copy in turn, so when a key appears twice the later value
// stays.
std::optional<std::string> ApplySettings(SystemRecord& record, std::string_view text) {
  SystemRecord changed = record;
  if (auto why = ApplySettingLines(
          text, [&](std::string_view key, std::string_view value) { return SetSetting(changed, key, value); }))
    return why;
  record = std::move(changed);
  return std::nullopt;
}

}  // namespace tools
