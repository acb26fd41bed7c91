// toss/toss_run.cpp: the run's frame (checks, lock, command, link pass,
// statistics, exit handler) and the order of the passes of each command;
// see toss_run.h.
#include "toss/toss_run.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>

#include "common/charset_tables.h"
#include "common/fatal_report.h"
#include "common/file_access.h"
#include "common/lock_files.h"
#include "platform/console/locale_charset.h"
#include "toss/bundles.h"
#include "toss/echo_export.h"
#include "toss/netmail_export.h"
#include "toss/netmail_packer.h"
#include "toss/packet_reader.h"
#include "toss/toss_config.h"
#include "toss/toss_context.h"
#include "toss/toss_log.h"

namespace toss {
namespace {

namespace fs = std::filesystem;

// Runs one tosser command from start to clean-up. RunToss sets up the console, the working
// directory and the fatal-error policy, lets SelectCommand match the word, then has StartChecks
// take the lock and fill the TossContext that the command functions share. A command that returns
// 0 is followed by the link pass, the saving of the system record and the statistics. ExitHandler
// undoes what exitState records, whether it is reached by a normal return, through ExitPath on a
// fatal error, or from atexit.
constexpr char kUsage[] =
    "\nUsage   : TOSS command\r\n\nCommands: TOSS\r\n          SCAN\r\n          IMPORT "
    "filename conf.no name subject\r\n";

// One row of the command table. The parameter count leaves out the command word itself, so IMPORT
// with its 4 needs five arguments in all.
struct CommandEntry {
  std::string_view name;
  std::size_t parameters;
  Command command;
};
constexpr CommandEntry kCommands[] = {
    {"TOSS", 0, Command::kToss}, {"SCAN", 0, Command::kScan}, {"IMPORT", 4, Command::kImport}};

// Run state the exit handler needs, whatever way the program ends.
struct ExitState {
  TossContext* ctx = nullptr;
  // Set only once TossStartChecks has let the run start, so a refused run does not try to remove a
  // lock that belongs to another program.
  bool lockCreated = false;
  std::optional<fs::path> startDirectory;
  // Makes the clean-up run once: ExitPath and RunToss call ExitHandler themselves, and atexit
  // calls it again during the same exit.
  bool exiting = false;
};
ExitState exitState;

// The order matters: the texts are closed while the lock is still held, so the store is not
// written after another program may enter. The start directory comes back after that, because
// names such as dat/mid.dat are relative to the directory RunToss changed to. The commands may
// have closed the texts already, so CloseTexts must bear a second call.
void ExitHandler() {
  if (exitState.exiting) return;
  exitState.exiting = true;
  if (exitState.ctx != nullptr) exitState.ctx->store.CloseTexts();
  if (exitState.lockCreated) common::RemoveProgramLockIfOurs();
  if (exitState.startDirectory) {
    std::error_code ec;
    fs::current_path(*exitState.startDirectory, ec);
  }
  FlushConsole();
}

// The policy's way out of a fatal error, possibly deep inside a pass. Cleaning up before std::exit
// means the context still exists when its texts are closed; the atexit call then finds exiting set
// and returns.
[[noreturn]] void ExitPath(int code) {
  ExitHandler();
  std::fflush(stdout);
  std::exit(code);
}

void ReportOutput(std::string_view text) { ConsoleWrite(text); }

// Writes to the console and not through TossLog, which would try to open the same log again and
// come back here without end.
void LogOpenFailure(const std::string& path) {
  ConsoleWrite("File '" + path + "'\r\n");
  common::ReportError("TossLog", "fopen", 1, "toss", __LINE__);
}

int Usage(const char* error) {
  if (error != nullptr) ConsoleWrite(error);
  ConsoleWrite(kUsage);
  return 1;
}

// False means the reason has been shown and the caller must clean up and return 1. The lock comes
// first, before any data file is read. The log directory is known only after ReadSystem, so a
// refusal by the lock check reaches the console alone, while the version message is also logged.
bool StartChecks(TossContext& ctx) {
  // The lock is held (flock) while the run lasts: one left by a killed run
  // is told from a live one, and kvixsetup unlock may remove it.
  if (const std::optional<common::StartRefusal> refusal = common::TossStartChecks()) {
    ConsoleWrite(refusal->text);
    return false;
  }
  // Noted before the first read, so that a fatal error in ReadSystem gives the lock back too.
  exitState.lockCreated = true;
  ctx.store.ReadSystem();
  ctx.logDir = LocalDirectory(ctx.store.system.LogDir);
  SetLogDirectory(ctx.logDir);
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  // The date is printed year, month, day: 8 June 1996 has tm_year 96 and tm_mon 5 and gives
  // 96-06-08. The remainder keeps later years at two digits, 124 becoming 24.
  TossLog("\r\n%sToss started %02d-%02d-%02d %02d:%02d\r\n", kPhaseMark, tm.tm_year % 100, tm.tm_mon + 1,
          tm.tm_mday, tm.tm_hour, tm.tm_min);
  if (ctx.store.system.DataVersion != common::kDataVersion) {
    ConsoleWrite("\r\n");
    TossLog("%%%%%% Unsupported version of datafiles.\r\n");
    return false;
  }
  ctx.store.nextTextAtStart = ctx.store.system.NextText;
  if (ReadFidoDat(ctx) != 0) return false;
  const auto cases = common::ReadCaseTables(common::kCaseFileName);
  const common::CaseTables tables = cases.value_or(common::DefaultCaseTables());
  ctx.lowerTable = tables.LowerTable;
  // Needs lowerTable, so the case tables are read, or their defaults taken, before the names.
  ctx.store.ReadNames(ctx.lowerTable);
  // The defaults go in first and the file is read over them: a missing file leaves them all, a
  // short one replaces only as many entries as it holds.
  ctx.outTab = common::DefaultOutTab();
  if (std::FILE* f = std::fopen(common::kOutTabFileName, "rb")) {
    (void)std::fread(ctx.outTab.data(), 1, ctx.outTab.size(), f);
    std::fclose(f);
  }
  const common::SystemRecord& s = ctx.store.system;
  ctx.inboundDir = LocalDirectory(s.InboundDir);
  ctx.outboundDir = LocalDirectory(s.OutboundDir);
  ctx.netmailDir = LocalDirectory(s.NetmailDir);
  ctx.semaphoreDir = LocalDirectory(s.SemaphoreDir);
  return true;
}

// Asks for 1 MiB (1048576 bytes) free on the file system of the current directory. If the space
// cannot be found out, the answer is yes, so a failed query does not stop the mail.
bool EnoughDiskSpace() {
  std::error_code ec;
  const auto space = fs::space(".", ec);
  return ec || space.available >= 1048576;
}

void RunTossCommand(TossContext& ctx) {
  ctx.areas.LoadAreaList(ctx.store, ctx.setup.links);
  LoadAliases(ctx);
  TossLog("%sTossing...\r\n", kPhaseMark);
  ctx.store.OpenTexts();
  // A stored message is forwarded before it is stored; its copies reach the
  // outbound files before its header reaches the store, so a message found
  // stored after a kill was sent on as well.
  ctx.store.SetBeforeHeadersWritten([&ctx] {
    if (ctx.packets) ctx.packets->FlushPackets();
  });
  auto mids = common::MidLoad("dat/mid.dat");
  // ReportError ends the run through ExitPath, which is why mids can be dereferenced below without
  // another test.
  if (!mids) common::ReportError("MidLoad", "fopen", 1, "mid", __LINE__);
  ctx.mids = std::move(*mids);
  if (!ctx.dups.LoadDups("dat/dups.dat"))
    common::ReportError("LoadDups", "fopen", 1, "dups", __LINE__);
  // Low space skips the netmail directory, the bundles and the packets, but the packing of
  // outgoing mail below still runs.
  if (EnoughDiskSpace()) {
    PacketReader reader(ctx);
    reader.ProcessNetmailDir();
    if (UnpackBundles(ctx, reader)) reader.TossPackets();
  } else {
    TossLog("%%%%%% Low on disk space, did not process any ARCmail.\r\n");
  }
  PackNetmailDirectory(ctx);
  // Packets are closed before CloseTexts, the same order the callback above keeps, and before
  // PackOutbound works on the outbound files. The pointer is tested because a run may have opened
  // no packet.
  if (ctx.packets) ctx.packets->CloseAllPackets();
  if (!ctx.dups.SaveDups()) common::ReportError("SaveDups", "fwrite", 1, "dups", __LINE__);
  SaveMsgids(ctx);
  ctx.store.CloseTexts();
  PackOutbound(ctx);
}

// The outgoing half of the work: queued netmail, then the echo areas, then the same closing order
// as in RunTossCommand. No duplicate list is loaded or saved, as no packets are read here.
void RunScanCommand(TossContext& ctx) {
  ctx.areas.LoadAreaList(ctx.store, ctx.setup.links);
  TossLog("%sScanning...\r\n", kPhaseMark);
  ctx.store.OpenTexts();
  auto mids = common::MidLoad("dat/mid.dat");
  if (!mids) common::ReportError("MidLoad", "fopen", 1, "mid", __LINE__);
  ctx.mids = std::move(*mids);
  ExportNetmailQueue(ctx);
  EchoExporter exporter(ctx);
  exporter.ScanAreas();
  PackNetmailDirectory(ctx);
  if (ctx.packets) ctx.packets->CloseAllPackets();
  SaveMsgids(ctx);
  ctx.store.CloseTexts();
  PackOutbound(ctx);
}

// Expects exactly the four parameters SelectCommand has counted: file, number, name, subject. A
// return of 1 makes RunToss skip the link pass and the saving of the system record.
int RunImportCommand(TossContext& ctx, std::span<const std::string> p) {
  const common::SystemRecord& s = ctx.store.system;
  char* end = nullptr;
  const long number = std::strtol(p[1].c_str(), &end, 10);
  // The whole word must be a number: "12x" stops at the x and is refused, and a value too large
  // for strtol comes back as its limit and fails the range test. What passes fits the 16-bit Rcv
  // entry.
  const bool readable = end != p[1].c_str() && *end == '\0' && number >= -32768 && number <= 32767;
  // Accepts 1 to TopUser and kFirstConference to TopConf, nothing above TopConf; the gap between
  // the two ranges is refused.
  if (!readable || number <= 0 || number > s.TopConf ||
      (number > s.TopUser && number < common::kFirstConference)) {
    ConsoleWrite("Invalid conference number.\r\n");
    return 1;
  }
  ctx.inbound.SetConversion(1, false);
  TossPrint("%sImporting %s\r\n", kPhaseMark, p[0].c_str());
  std::FILE* f = std::fopen(p[0].c_str(), "rb");
  if (f == nullptr) {
    ConsoleWrite("  File not found.\r\n");
    return 1;
  }
  std::string body;
  // Lines end in a single CR in the stored text: CR is dropped and LF becomes CR, so "a\r\nb\n" is
  // kept as "a\rb\r". The byte 0x1A ends the text like the end of the file. The longest body
  // accepted is 31998 bytes.
  for (int c; (c = std::getc(f)) != EOF && c != 0x1A;) {
    if (c == '\r') continue;
    body.push_back(c == '\n' ? '\r' : static_cast<char>(c));
    if (body.size() >= 31999) {
      std::fclose(f);
      ConsoleWrite("  File too large.\r\n");
      return 1;
    }
  }
  std::fclose(f);
  common::TextHeader h;
  h.Written = static_cast<std::uint32_t>(std::time(nullptr));
  h.AuthorName = p[2];
  h.Subject = p[3];
  h.RcvCount = 1;
  h.Rcv[0] = static_cast<std::uint16_t>(number);
  h.Parent = common::kNoParent;
  ctx.store.OpenTexts();
  // A full database still returns 0, so the run goes on to its statistics with Imported left at 0.
  if (ctx.store.SaveImported(h, body, ctx.inbound.Current(), h.Rcv[0]) == SaveResult::kStored)
    ++ctx.counters.Imported;
  else
    TossLog("%%%%%% Message database full, the text was not stored.\r\n");
  ctx.store.CloseTexts();
  return 0;
}

void TouchSemaphores(const TossContext& ctx) {
  const auto now = std::chrono::system_clock::now();
  // Cuts the time to the whole minute, 12:34:56 becoming 12:34:00.
  const auto minute = std::chrono::time_point_cast<std::chrono::seconds>(
      std::chrono::floor<std::chrono::minutes>(now));
  for (const char* name : {"FDRESCAN.NOW", "FMRESCAN.NOW"}) {
    const std::string path = ctx.semaphoreDir + name;
    // Mode "r+b" opens an existing file without emptying it and creates none. If one cannot be
    // opened, the loop ends there.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    if (f == nullptr) {
      TossPrint("Error opening '%s'.\r\n\n", path.c_str());
      return;
    }
    std::fclose(f);
    std::error_code ec;
    fs::last_write_time(path, std::chrono::file_clock::from_sys(minute), ec);
    if (ec) TossPrint("Error setting filetime to file '%s'.\r\n\n", path.c_str());
  }
}

void Statistics(const TossContext& ctx, std::chrono::steady_clock::time_point start) {
  const RunCounters& c = ctx.counters;
  TossLog("\r\nImported: %u  Exported: %u  Netmail: %u  Dups: %u  Bad: %u\r\n", c.Imported,
          c.Exported, c.Netmail, c.Dups, c.Bad);
  const std::uint64_t total = c.Sum();
  if (total == 0) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start).count();
  // Whole seconds, at least 1 to avoid dividing by zero: 450 messages in 2900 ms give 450 / 2 =
  // 225, and 40 in 300 ms give 40. A rate below one, such as 3 messages in 10 seconds, prints no
  // line.
  std::uint64_t seconds = static_cast<std::uint64_t>(ms) / 1000;
  if (seconds == 0) seconds = 1;
  const std::uint64_t rate = total / seconds;
  if (rate != 0) TossLog("Processed %lu message(s) per second.\r\n", static_cast<unsigned long>(rate));
}

}  // namespace

CommandChoice SelectCommand(std::span<const std::string> args) {
  if (args.empty()) return {std::nullopt, ""};
  std::string word = args[0];
  for (char& ch : word) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  int matches = 0;
  const CommandEntry* found = nullptr;
  for (const CommandEntry& e : kCommands) {
    // The typed word must be a prefix of the name: "s" finds SCAN, while "TOSSX" is longer than
    // TOSS and matches nothing. The present names differ in their first letter, so one letter is
    // enough.
    if (e.name.substr(0, word.size()) != word) continue;
    ++matches;
    found = &e;
  }
  if (matches == 0) return {std::nullopt, "Unknown command.\r\n\n"};
  if (matches > 1) return {std::nullopt, "Ambiguous command.\r\n\n"};
  if (args.size() - 1 != found->parameters) return {std::nullopt, "Wrong number of parameters.\r\n\n"};
  return {found->command, nullptr};
}

int RunToss(std::span<const std::string> args) {
  // Without TZ the C library looks at /etc/localtime again for every local
  // time it works out (one per message); named, the zone is read once.
  if (std::getenv("TZ") == nullptr) setenv("TZ", ":/etc/localtime", 0);
  // localtime_r is not required to read TZ itself, so the zone is set up here, before the first
  // local time is worked out.
  tzset();
  // A terminal gets the texts as written, in the set its locale asks for; a
  // pipe, a file or a service manager's journal gets plain UTF-8 lines.
  const bool terminal = platform::StandardOutputIsTerminal();
  SetConsoleUtf8(!terminal || platform::LocaleWantsUtf8());
  SetConsolePlain(!terminal);
  ConsoleWrite("KVIX Toss version 0.90 (Jun 08 1996)\r\n");
  std::error_code ec;
  // Taken before the change to the KVIX directory, or ExitHandler would have nothing to go back
  // to.
  exitState.startDirectory = fs::current_path(ec);
  if (const char* dir = std::getenv("KVIX"); dir == nullptr) {
    ConsoleWrite("Warning, environment variable KVIX not set.\r\n\n");
  } else {
    std::string path = dir;
    if (path.size() >= 2 && path[1] == ':') path.erase(0, 2);  // no drives here
    // With the drive gone, "C:\KVIX" ends up as "/KVIX". A value of just "C:" leaves an empty
    // path, and the directory stays as it is.
    for (char& c : path)
      if (c == '\\') c = '/';
    if (!path.empty()) fs::current_path(path, ec);
  }
  common::FatalPolicy policy = common::TossPolicy();
  policy.output = ReportOutput;
  policy.exitPath = ExitPath;
  // Installed before any data file is opened, so that every fatal file error of the run shows its
  // text through ConsoleWrite and leaves by ExitPath.
  common::InstallPolicy(policy);
  SetLogFailureHandler(LogOpenFailure);
  std::atexit(ExitHandler);

  const CommandChoice choice = SelectCommand(args);
  if (!choice.command) return Usage(choice.error);

  static TossContext ctx;  // lives until the exit handler has run
  exitState.ctx = &ctx;
  if (!StartChecks(ctx)) {
    ExitHandler();
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  int code = 0;
  switch (*choice.command) {
    case Command::kToss: RunTossCommand(ctx); break;
    case Command::kScan: RunScanCommand(ctx); break;
    case Command::kImport: code = RunImportCommand(ctx, args.subspan(1)); break;
  }
  if (code != 0) {
    ExitHandler();
    return code;
  }
  // Runs after the command has closed the texts, and only if some were stored. SaveSys follows, so
  // the system record is written after linking.
  if (ctx.store.textsStored) ctx.store.LinkPass();
  ctx.store.SaveSys();
  Statistics(ctx, start);
  const RunCounters& c = ctx.counters;
  // The bitwise OR is non-zero as soon as one of the counters is. Imported is left out: a run that
  // only imported messages does not touch the semaphores.
  if (ctx.setup.Option(common::FidoOption::kRescanSemaphores) &&
      (c.Exported | c.Netmail | c.Dups | c.Bad) != 0)
    TouchSemaphores(ctx);
  ExitHandler();
  return 0;
}

}  // namespace toss
