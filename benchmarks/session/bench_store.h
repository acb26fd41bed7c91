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
//  3. The search store (kSearchBodyBytes per body) holds the same texts with
//     bodies long enough that the store's bodies are about 90 MB; every
//     kSearchWordEvery-th body holds kSearchWord, and every kBigConfEvery-th
//     text is also in the big conference kBigConf (2 000 texts), which the
//     benchmark user is a member of.
#pragma once

#include <cstddef>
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
inline constexpr std::size_t kSearchBodyBytes = 1500;
inline constexpr char kSearchWord[] = "solvarv";
inline constexpr std::uint32_t kSearchWordEvery = 1000;
inline constexpr std::uint16_t kBigConf = 513 + kConferences;
inline constexpr std::uint32_t kBigConfEvery = 30;

// The cached store of `texts` texts in `cacheRoot` (made when missing, with
// `kvixsetup`, the program's path); with `bodyBytes` (0: the short bodies)
// the search store. nullopt with a message on stderr when it could not be made.
std::optional<std::filesystem::path> CachedStore(const std::filesystem::path& cacheRoot,
                                                 const std::filesystem::path& kvixsetup,
                                                 std::uint32_t texts = kTexts, std::size_t bodyBytes = 0);

}  // namespace bench
