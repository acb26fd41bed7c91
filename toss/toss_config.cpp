// toss/toss_config.cpp: reading "dat/fido.dat" and "ALIAS.CFG", and
// writing the run's MSGIDs back; see toss_config.h.
#include "toss/toss_config.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "common/fatal_report.h"
#include "toss/toss_log.h"

namespace toss {
namespace {

namespace fs = std::filesystem;

// A file the sysop provides is found whatever the case of its name.
std::optional<fs::path> FindIgnoringCase(const fs::path& name) {
  std::error_code ec;
  // An exact match wins over names that differ only in case. Among several of those, the first one
  // the directory happens to list is taken.
  if (fs::exists(name, ec)) return name;
  std::string want = name.filename().string();
  for (char& c : want) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // A bare file name has no parent path, and an empty path cannot be listed, so the current
  // directory is named outright.
  const fs::path dir = name.has_parent_path() ? name.parent_path() : fs::path(".");
  // A directory that cannot be opened gives an empty loop through ec, and so the same answer as a
  // file not found.
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string have = e.path().filename().string();
    for (char& c : have) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (have == want) return e.path();
  }
  return std::nullopt;
}

}  // namespace

// Returns 0, or -1 when the file is missing, -2 when it cannot be opened and -3 when it cannot be
// decoded. ctx.setup is replaced only on success, and only then are the board settings read.
int ReadFidoDat(TossContext& ctx) {
  TossPrint("%sReading %s\r\n", kPhaseMark, kFidoFile);
  int error = 0;
  if (!fs::exists(kFidoFile)) {
    error = -1;
  } else if (std::FILE* f = std::fopen(kFidoFile, "rb"); f == nullptr) {
    error = -2;
  } else {
    std::vector<std::byte> bytes;
    std::byte chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
      bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    common::FidoDecodeResult r = common::DecodeFidoSetup(bytes);
    if (r.setup) {
      ctx.setup = std::move(*r.setup);
      // Packet numbers stored in the file are not carried into this run.
      for (common::FidoLink& link : ctx.setup.links) link.PacketNumber = 0;
    } else {
      if (r.badSignature) TossLog("%%%%%% Error unknown format of %s \r\n", kFidoFile);
      error = -3;
    }
  }
  if (error != 0) TossLog("%%%%%% Error %d reading %s.\r\n", error, kFidoFile);
  if (error == 0) ReadBoardSettings(ctx);
  return error;
}

void ReadBoardSettings(TossContext& ctx) {
  std::error_code ec;
  // A missing options file is normal and passes without a message; one that exists but cannot be
  // used is logged below.
  if (!fs::exists(common::kBoardOptionsFile, ec)) return;
  std::optional<std::string> text;
  // On Linux fopen can succeed on a directory, so the type is checked first; anything but a
  // regular file is reported as unreadable.
  if (std::FILE* f = fs::is_regular_file(common::kBoardOptionsFile, ec) ? std::fopen(common::kBoardOptionsFile, "rb")
                                                                      : nullptr) {
    text.emplace();
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) text->append(chunk, n);
    // After a read error the part already read is thrown away, so that half a file is never
    // decoded as if it were whole.
    if (std::ferror(f)) text.reset();
    std::fclose(f);
  }
  // Decoded into a local first: when an error is found, ctx keeps its values even if some options
  // were already filled in.
  common::BoardOptions options;
  const std::optional<std::string> why = text ? common::DecodeBoardOptions(*text, options)
                                              : std::string(common::kBoardOptionsFile) + " cannot be read";
  if (why) {
    TossLog("%%%%%% %s; the defaults are used.\r\n", why->c_str());
    return;
  }
  ctx.outbound = options.tossOutbound;
  ctx.attachDir = options.attachDir;
}

// Expects a user number and then a name: "  12 Sven Svensson " gives user 12 and the name without
// outer blanks, mapped through the table, provided topUser is at least 12. On false, out is
// untouched.
bool ParseAliasLine(std::string_view line, std::uint16_t topUser,
                    const std::array<std::uint8_t, 256>& lower, Alias& out) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  std::size_t digits = 0;
  unsigned number = 0;
  // Five digits at most keep the number below 100000, so it cannot overflow; the check against
  // topUser then makes it fit 16 bits.
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 5) {
    number = number * 10 + static_cast<unsigned>(line[i] - '0');
    ++i;
    ++digits;
  }
  if (digits == 0 || number == 0 || number > topUser) return false;
  while (i < line.size() && line[i] == ' ') ++i;
  // Blanks are trimmed after the cut to 35 characters, so a blank left at the cut goes too.
  std::string name(line.substr(i, 35));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return false;
  for (char& c : name) c = static_cast<char>(lower[static_cast<unsigned char>(c)]);
  out = {static_cast<std::uint16_t>(number), std::move(name)};
  return true;
}

// The system record and the lower-case table must be in place first, since each line is checked
// against TopUser and mapped through the table. Aliases from an earlier call are dropped, even
// when no file is found.
void LoadAliases(TossContext& ctx) {
  ctx.aliases.clear();
  const auto path = FindIgnoringCase(kAliasFile);
  if (!path) return;
  std::FILE* f = std::fopen(path->c_str(), "rb");
  if (f == nullptr) return;
  TossPrint("%sReading %s\r\n", kPhaseMark, kAliasFile);
  std::string line;
  int lineNumber = 0;
  const auto handle = [&] {
    // Counted before comments and blank lines are skipped, so an error message gives the line's
    // true place in the file.
    ++lineNumber;
    std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == ';' || line[first] == '%') return;
    // Once the list is full, further lines are ignored without a message.
    if (ctx.aliases.size() >= kMaxAliases) return;
    Alias a;
    if (ParseAliasLine(line, ctx.store.system.TopUser, ctx.lowerTable, a)) {
      ctx.aliases.push_back(std::move(a));
    } else {
      TossPrint("\r\n%%%%%% Error, wrong format of alias list.\r\n\nLine %d: %s\r\n", lineNumber,
                line.c_str());
    }
  };
  // CR ends a line and LF is skipped, so a CR LF pair counts once. c is an int to keep EOF apart
  // from the byte 0xFF.
  for (int c; (c = std::getc(f)) != EOF;) {
    if (c == '\n') continue;
    if (c == '\r') {
      handle();
      line.clear();
      continue;
    }
    // Only the first 80 characters are kept; the rest of a longer line is read and dropped.
    if (line.size() < 80) line.push_back(static_cast<char>(c));
  }
  // The last line may lack its CR.
  if (!line.empty()) handle();
  std::fclose(f);
}

// A run that added no MSGIDs leaves the file as it was.
void SaveMsgids(TossContext& ctx) {
  if (ctx.mids.NewCount() == 0) return;
  // The cast affects only the number shown, which wraps at 65536: a total of 65540 is printed as
  // 4.
  TossPrint("\r\n%sSorting %hu MSGID's\r\n", kPhaseMark,
            static_cast<unsigned short>(ctx.mids.IndexedCount() + ctx.mids.NewCount()));
  const auto report = [](std::string_view text) { ConsoleWrite(text); };
  if (!common::MidSave("dat/mid.dat", ctx.mids, ctx.store.system.TextCount, report))
    common::ReportError("MidSave", "fwrite", 1, "mid", __LINE__);
}

}  // namespace toss
