// common/board_options.h: "dat/board.cfg", the board's settings that have
// no place in the system record: lines "key = value", written by kvixsetup
// and read by kvix. The keys:
//   login.charset = ascii | utf-8 | auto   the character set before login
//     (auto: by the terminal type the caller's telnet client reported)
//   netmail.attachdir = DIR   the only directory a file attach may send
//     files from (relative to the system directory; default "files/attach/")
//   dir.save = DIR   where a caller's "Spara (text till fil)" writes
//   dir.pick = DIR   what a caller's "!Plocka" and "!Dir" may read
//     (both relative to the system directory; default "files")
//   toss.outbound = both | attach | flow   what the tosser hands its bundles
//     over with: "ARCmail" file-attach messages in the netmail directory
//     (mailers that read those), flow files of a binkley-style outbound
//     (binkd and other current mailers), or both (the default)
//   printer.command = PROGRAM ARGS...   what "Utskrift" hands a text's copy
//     to on its standard input (run without a shell, the words split at
//     blanks); empty (the default): no printer is set up
// Invariants:
//  1. A missing file, and a key it does not name, give the default.
//  2. Decoding refuses an unknown key or value with a reason; Encode writes
//     every key, so Decode(Encode(x)) == x.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace common {

inline constexpr char kBoardOptionsFile[] = "dat/board.cfg";

enum class LoginCharset { kAscii, kUtf8, kAuto };

enum class TossOutbound { kBoth, kAttach, kFlow };

inline constexpr char kDefaultAttachDir[] = "files/attach/";
inline constexpr char kDefaultFileDir[] = "files";

struct BoardOptions {
  LoginCharset loginCharset = LoginCharset::kAuto;
  std::string attachDir = kDefaultAttachDir;
  std::string saveDir = kDefaultFileDir;
  std::string pickDir = kDefaultFileDir;
  TossOutbound tossOutbound = TossOutbound::kBoth;
  std::string printerCommand;  // empty: no printer
  bool operator==(const BoardOptions&) const = default;
};

std::string_view LoginCharsetName(LoginCharset set);
std::optional<LoginCharset> LoginCharsetNamed(std::string_view name);
std::string_view TossOutboundName(TossOutbound outbound);
std::optional<TossOutbound> TossOutboundNamed(std::string_view name);
inline bool WritesAttachMessages(TossOutbound o) { return o != TossOutbound::kFlow; }
inline bool WritesFlowFiles(TossOutbound o) { return o != TossOutbound::kAttach; }

// The directory field a key names (netmail.attachdir, dir.save, dir.pick),
// or null for any other key.
std::string* DirectoryOption(BoardOptions& options, std::string_view key);

// The error text, or nullopt with `options` filled.
std::optional<std::string> DecodeBoardOptions(std::string_view text, BoardOptions& options);
std::string EncodeBoardOptions(const BoardOptions& options);

// For kvix: the file under dir, the defaults when it is missing or unreadable
// (a broken file must not keep callers out; kvixsetup says what is wrong).
BoardOptions ReadBoardOptions(const std::filesystem::path& dir);

}  // namespace common
