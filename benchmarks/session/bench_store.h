// benchmarks/session/bench_store.h: the store a measured session runs on: 500
// users, 200 conferences and 60 000 texts (or as many as asked, to show what
// grows with the store), made once by kvixsetup and the store routines and
// kept in a cache directory per size, copied fresh for each run.
//
// Invariants:
//  1. A cache directory that exists is complete: the store is built in a
//     staging directory beside it and renamed into place last, and it passed
//     "kvixsetup check" before the rename.
//  2. The benchmark user (kBenchUser, named kBenchUserName, password
//     kBenchPassword) is a member of every one of the 200 conferences; some
//     of them are wholly read, the others partly, so the news list and the
//     walk to the next conference both have work to do.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace bench {

inline constexpr std::uint16_t kBenchUser = 2;
inline constexpr char kBenchUserName[] = "Bengt Benchsson";
inline constexpr char kBenchPassword[] = "hemlig";
inline constexpr std::uint16_t kUsers = 500;
inline constexpr std::uint16_t kConferences = 200;
inline constexpr std::uint32_t kTexts = 60000;
inline constexpr std::uint16_t kGitCapacity = 65528;

// The cached store of `texts` texts in `cacheRoot` (made when missing, with
// `kvixsetup`, the program's path); nullopt with a message on stderr when it
// could not be made.
std::optional<std::filesystem::path> CachedStore(const std::filesystem::path& cacheRoot,
                                                 const std::filesystem::path& kvixsetup,
                                                 std::uint32_t texts = kTexts);

}  // namespace bench
