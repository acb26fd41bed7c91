// common/file_access.cpp: the checked wrappers.
// Every failure met here is reported and ends the run before the wrapper
// returns; only Read and Fread hand a short transfer back.
#include "common/file_access.h"

#include <cerrno>
#include <string>

namespace common {
namespace {

// Wraps the platform's files and streams so that a failed open, write, seek or close prints a
// report and leaves through the installed policy. A checked wrapper fetches the policy, clears
// errno, makes its call and hands Fail the site with its exit code and line. The record routines
// are built on these wrappers: a seek to number times size, then one transfer. The two CommitFile
// functions stand apart, handing an error number back without printing.
void Fail(std::string_view routine, std::string_view libraryRoutine, const ReportSite& site,
          std::string_view module) {
  ReportError(routine, libraryRoutine, site.exitCode, module, site.line);
  // A policy whose exit code is 0 must still not hand a failed file back.
  ExitThroughPolicy(site.exitCode != 0 ? site.exitCode : 1);
}

// The report opens with a line break of its own, so the policy's ending decides whether a blank
// line stands between the path and the report.
void PrintOpenedPath(const std::filesystem::path& path) {
  const int number = errno;  // the report quotes the open's error, not the output's
  std::string text = "File '" + path.string() + "'";
  text += CurrentPolicy().openedPathFormatEnd;
  CurrentPolicy().output(text);
  errno = number;
}

// Widened before multiplying, so the product does not wrap where size_t has 32 bits: record 65535
// of 262140 bytes lies at 17179344900.
std::uint64_t RecordOffset(std::uint32_t recordNumber, std::size_t size) {
  return static_cast<std::uint64_t>(recordNumber) * size;
}

// Reaching the end of a file sets no errno, so this report carries a fixed text instead of a
// system error.
void ShortRecord(std::string_view routine, const ReportSite& site) {
  const FatalPolicy& p = CurrentPolicy();
  ReportInternalError(routine, "To few bytes read", p.fileModule, site.line);
  ExitThroughPolicy(site.exitCode);
}

}  // namespace

void Creat(const std::filesystem::path& path) {
  const FatalPolicy& p = CurrentPolicy();
  errno = 0;
  std::optional<File> file = File::Create(path);
  if (!file) Fail("Creat", "creat", p.creat, p.fileModule);
  // The handle is closed by the owner at once; a failing close of an empty
  // file loses nothing.
}

File Open(const std::filesystem::path& path, OpenMode mode) {
  const FatalPolicy& p = CurrentPolicy();
  errno = 0;
  std::optional<File> file = File::Open(path, mode);
  if (!file) {
    PrintOpenedPath(path);
    Fail("Open", "open", p.open, p.fileModule);
  }
  return std::move(*file);
}

void Close(File&& file) {
  const FatalPolicy& p = CurrentPolicy();
  // Taking ownership first ends the handle with this call. The explicit Close below yields a
  // result to test, which a destructor could not return.
  File owned = std::move(file);
  errno = 0;
  if (!owned.Close()) Fail("Close", p.closeLibraryRoutine, p.close, p.closeModule);
}

std::size_t Read(File& file, std::span<std::byte> out) { return file.Read(out); }

std::size_t Write(File& file, std::span<const std::byte> in) {
  const FatalPolicy& p = CurrentPolicy();
  errno = 0;
  // A partial write is a failure too. It may leave errno at 0, and the report then lacks its
  // library line.
  if (file.Write(in) != in.size()) Fail("Write", "write", p.write, p.fileModule);
  return in.size();
}

std::uint64_t Lseek(File& file, std::int64_t position, SeekOrigin origin) {
  const FatalPolicy& p = CurrentPolicy();
  errno = 0;
  const std::optional<std::uint64_t> at = file.Seek(position, origin);
  if (!at) Fail("Lseek", "lseek", p.lseek, p.fileModule);
  return *at;
}

Stream Fopen(const std::filesystem::path& path, std::string_view mode) {
  const FatalPolicy& p = CurrentPolicy();
  errno = 0;
  std::optional<Stream> stream = Stream::Open(path, mode);
  if (!stream) {
    PrintOpenedPath(path);
    Fail("Fopen", "fopen", p.fopen, p.fileModule);
  }
  return std::move(*stream);
}

std::size_t Fread(Stream& stream, std::span<std::byte> out) {
  // A partial item counts as 0, though its first bytes may already stand in out.
  return stream.Read(out) == out.size() ? out.size() : 0;
}

int Fwrite(Stream& stream, std::span<const std::byte> in) {
  const FatalPolicy& p = CurrentPolicy();
  errno = 0;
  if (stream.Write(in) != in.size()) Fail("Fwrite", "fwrite", p.fwrite, p.fileModule);
  return 0;
}

std::uint64_t Fseek(Stream& stream, std::int64_t position, SeekOrigin origin) {
  const FatalPolicy& p = CurrentPolicy();
  errno = 0;
  const std::optional<std::uint64_t> at = stream.Seek(position, origin);
  if (!at) Fail("Fseek", "fseek", p.fseek, p.fileModule);
  return *at;
}

void Fclose(Stream&& stream) {
  const FatalPolicy& p = CurrentPolicy();
  Stream owned = std::move(stream);
  errno = 0;
  if (!owned.Close()) Fail("Fclose", "Fclose", p.fclose, p.closeModule);
}

void Get(File& file, std::span<std::byte> record, std::uint32_t recordNumber) {
  // Seeking past the end is no error, so the count read decides: record 1 of 8 bytes in a 12-byte
  // file yields 4 bytes and ends in ShortRecord.
  Lseek(file, static_cast<std::int64_t>(RecordOffset(recordNumber, record.size())),
        SeekOrigin::kStart);
  if (Read(file, record) != record.size()) ShortRecord("Get", CurrentPolicy().get);
}

void Put(File& file, std::span<const std::byte> record, std::uint32_t recordNumber) {
  // A record beyond the end extends the file, and the gap before it reads as zeros.
  Lseek(file, static_cast<std::int64_t>(RecordOffset(recordNumber, record.size())),
        SeekOrigin::kStart);
  Write(file, record);
}

void fGet(Stream& stream, std::span<std::byte> record, std::uint32_t recordNumber) {
  // Seeking before each transfer lets fPut and fGet alternate on one stream.
  Fseek(stream, static_cast<std::int64_t>(RecordOffset(recordNumber, record.size())),
        SeekOrigin::kStart);
  if (Fread(stream, record) != record.size()) ShortRecord("fGet", CurrentPolicy().fget);
}

void fPut(Stream& stream, std::span<const std::byte> record, std::uint32_t recordNumber) {
  Fseek(stream, static_cast<std::int64_t>(RecordOffset(recordNumber, record.size())),
        SeekOrigin::kStart);
  Fwrite(stream, record);
}

int CommitFile(File& file) {
  errno = 0;
  if (file.Sync()) return 0;
  const int number = errno;
  errno = 0;
  // A failure that set no errno becomes -1, so 0 can be relied on to mean success. The number is
  // saved before errno is cleared for later reports.
  return number != 0 ? number : -1;
}

int CommitFile(Stream& stream) {
  errno = 0;
  if (stream.Sync()) return 0;
  const int number = errno;
  errno = 0;
  return number != 0 ? number : -1;
}

}  // namespace common
