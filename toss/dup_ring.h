// toss/dup_ring.h: the ring of duplicate keys "dat/dups.dat".
//
// File layout (little-endian): 0 u16 N (at most 10 000), then N keys of 6
// bytes, oldest first: 0 u16 Crc16 of the message's 168-byte name block,
// 2 u16 RotSum of it, 4 u16 conference number.
//
// Invariants between any two calls:
//  1. Every key of the file and every key added this run is in the lookup
//     set, so IsDup answers in constant time, an empty ring included.
//  2. A key is added at most once: IsDup adds the keys it did not find.
//  3. SaveProgress and SaveDups write the newest 10 000 keys, oldest first:
//     the file's newest ones, then this run's; a run that added more than
//     10 000 keeps its newest 10 000.
//  4. The file is only ever replaced whole (written beside it, then renamed
//     over it), so a kill leaves the old ring or the new one, never a mix.
//     The toss saves it after each packet, before the packet is deleted, so
//     a kill loses at most the keys of the packet being read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "toss/dup_key_set.h"

namespace toss {

inline constexpr std::size_t kDupRingCapacity = 10000;
inline constexpr std::size_t kNameBlockSize = 168;

struct DupKey {
  std::uint16_t crc = 0, sum = 0, conference = 0;
  friend bool operator==(const DupKey&, const DupKey&) = default;
};

// The key of a message: the hashes of its name block and its area's conference.
DupKey MakeDupKey(std::span<const std::byte, kNameBlockSize> nameBlock, std::uint16_t conference);

class DupRing {
 public:
  // Reads the file, creating an empty one when it is missing. False when the
  // file can neither be read nor created.
  [[nodiscard]] bool LoadDups(const std::filesystem::path& path);
  bool IsDup(const DupKey& key);
  // Takes back a key this run added, for a message that was not stored after
  // all: the packet keeps it, and the next run must not call it a copy.
  void Forget(const DupKey& key);
  // Writes the ring when keys were added since it was last written, and
  // goes on with the written keys as the file's. False on a write failure.
  [[nodiscard]] bool SaveProgress();
  // SaveProgress, then releases the keys. False on a write failure.
  [[nodiscard]] bool SaveDups();

  std::size_t FileKeys() const { return fileKeys_.size(); }
  std::size_t RunKeys() const { return runKeys_.size(); }

 private:
  static std::uint64_t Packed(const DupKey& k) {
    return (std::uint64_t{k.crc} << 32) | (std::uint64_t{k.sum} << 16) | k.conference;
  }
  std::filesystem::path path_;
  std::vector<DupKey> fileKeys_;  // oldest first
  std::vector<DupKey> runKeys_;
  DupKeySet all_;
};

}  // namespace toss
