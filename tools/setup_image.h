// tools/setup_image.h: everything kvixsetup shows and changes, read from a
// store as one image: the system record, "dat/fido.dat", "dat/passthru.dat"
// and the settings of the conferences in "dat/confhead.dat" and their names
// in "dat/names.dat".
//
// Keys go to their file by their start: "fido." to the FidoNet set-up,
// "passthru." to the pass-through areas, "conf.N." to conference N (its
// name to the name table), every other key to the system record. The output of ShowSetup lists the
// system record first, then the links, then what refers to them, so that it
// applies back in order.
//
// Invariants:
//  1. A refused key leaves the image as it was; ApplySetup is all or nothing.
//  2. No two echo areas (echo conferences in use and pass-through areas) get
//     the same tag through these calls: the tosser would only ever find the
//     first.
//  3. WriteSetupImage writes only the files whose contents changed, and when
//     what the tosser's area list is built from changed (conference echo
//     settings, pass-through areas, link addresses) it sets `SysFlags` 0002h
//     so that the next toss rebuilds "dat/arealist.dat". The system record
//     goes first: a crash after it costs at most a needless rebuild, never a
//     stale area list.
//  4. Changes are read and written under one SettingsWriteLock (the caller
//     takes it before ReadSetupImage), so no program runs in between.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/board_options.h"
#include "common/fido_setup.h"
#include "tools/conference_echo_settings.h"
#include "tools/pass_through_file.h"
#include "tools/settings_file_writer.h"
#include "tools/system_settings_file.h"

namespace tools {

inline constexpr char kFidoSetupFileName[] = "dat/fido.dat";

struct SetupImage {
  SystemImage system;
  common::FidoSetup fido;           // an empty set-up when the file is missing
  PassThruFile passThru;            // no areas when the file is missing
  bool passThruExisted = false;
  ConferenceHeads heads;
  common::BoardOptions options;     // the defaults when "dat/board.cfg" is missing
};

struct SetupReadResult {
  std::optional<SetupImage> image;
  std::string error;
};
SetupReadResult ReadSetupImage(const std::filesystem::path& dir);

std::string ShowSetup(const SetupImage& image);
[[nodiscard]] std::optional<std::string> SetSetupKey(SetupImage& image, std::string_view key, std::string_view value);
[[nodiscard]] std::optional<std::string> ApplySetup(SetupImage& image, std::string_view text);

// Writes `after` over the store that `before` was read from (see 3 above),
// under the lock that was held when `before` was read.
[[nodiscard]] std::optional<std::string> WriteSetupImage(const SettingsWriteLock& lock,
                                                         const std::filesystem::path& dir, const SetupImage& before,
                                                         const SetupImage& after);

}  // namespace tools
