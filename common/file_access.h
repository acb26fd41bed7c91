// common/file_access.h: checked access to the store's files.
//
// A caller of these wrappers never sees a failure: a wrapper that meets one
// prints the program's report (common/fatal_report.h) and ends the program
// through the installed policy's exit path. The store never continues a
// half-done operation; the next start of kvix repairs what an interrupted run
// left ("dirty.lck"). Only Read and Fread leave the short-transfer test to
// their callers (tails of files, variable-length lists).
//
// Invariants:
//  1. One library call, one test, one report: no retries, caching or locking.
//  2. errno is cleared before each wrapped call, so a report quotes the error
//     of the call that failed and never a stale one.
//  3. Record n of size s lies at byte n * s; Get/fGet either fill the whole
//     record or end the program, so a partial record is never returned.
//  4. Sizes are std::size_t: a 65535-text GIT (262140 bytes) is one transfer.
//  5. Paths are relative to the system directory, the current directory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "common/fatal_report.h"
#include "platform/file/file.h"
#include "platform/file/stream.h"

namespace common {

using platform::File;
using platform::OpenMode;
using platform::SeekOrigin;
using platform::Stream;

// Creates the file, or truncates an existing one, and closes it at once.
void Creat(const std::filesystem::path& path);
// Prints "File '<path>'" before the report when the open fails.
File Open(const std::filesystem::path& path, OpenMode mode);
void Close(File&& file);
// Never reports; returns the count read (short at end of file).
std::size_t Read(File& file, std::span<std::byte> out);
// Reports unless every byte was written; returns in.size().
std::size_t Write(File& file, std::span<const std::byte> in);
std::uint64_t Lseek(File& file, std::int64_t position, SeekOrigin origin);

// mode: "rb", "wb", "a+b", "w+b", "r+b".
Stream Fopen(const std::filesystem::path& path, std::string_view mode);
// Reads one item of out.size() bytes; returns out.size() or 0. Never reports.
std::size_t Fread(Stream& stream, std::span<std::byte> out);
// Writes one item; reports unless all of it was written. Returns 0.
int Fwrite(Stream& stream, std::span<const std::byte> in);
std::uint64_t Fseek(Stream& stream, std::int64_t position, SeekOrigin origin);
void Fclose(Stream&& stream);

// Record routines: record number recordNumber of size record.size().
void Get(File& file, std::span<std::byte> record, std::uint32_t recordNumber);
void Put(File& file, std::span<const std::byte> record, std::uint32_t recordNumber);
void fGet(Stream& stream, std::span<std::byte> record, std::uint32_t recordNumber);
void fPut(Stream& stream, std::span<const std::byte> record, std::uint32_t recordNumber);

// Writes the file's buffers and directory entry to the disk. Returns 0 or the
// system's error number; never reports (the text saver prints its own line).
int CommitFile(File& file);
int CommitFile(Stream& stream);  // flushes the stream first

}  // namespace common
