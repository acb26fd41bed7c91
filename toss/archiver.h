// toss/archiver.h: the archivers of "dat/fido.dat": which one made a
// bundle (by its signature) and the command line one of their templates
// makes.
//
// A template is the program name up to the first blank, then argument
// words separated by blanks. In a word, "%a" stands for the archive and
// "%f" for the file argument, each staying inside its one word whatever it
// holds (a path with blanks stays one argument); "%" before any other
// character keeps that character. No shell ever sees the result.
//
// Programs are found only in the absolute directories of the PATH the
// tosser was started with: an empty or relative entry (the current
// directory, where the inbound's files are) is passed over, so a received
// file can never be run as an archiver.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/fido_setup.h"
#include "platform/process/run_program.h"

namespace toss {

// The index of the first archiver whose signature the file carries, or -1.
// Seek and read failures are logged and the next record is tried.
int ArchiverOf(const std::filesystem::path& path, std::span<const common::FidoArchiver> archivers);

// The words of a template with %a and %f filled in; nullopt for a template
// without a program name.
std::optional<platform::Command> ArchiverCommand(std::string_view templ, std::string_view archive,
                                                 std::string_view files);

// The program's file in an absolute PATH directory, or nullopt.
std::optional<std::filesystem::path> FindOnPath(std::string_view program, std::string_view pathVariable);

}  // namespace toss
