// common/fido_setup.h: "dat/fido.dat", the FidoNet set-up: the links (the
// systems mail is exchanged with), the archivers and the tosser's options.
// kvixsetup writes it, toss reads it.
//
// Layout (little-endian; L links, A archivers):
//   0              6       "FDAT1" and a NUL
//   6              2       L
//   8              90 * L  link records
//   8 + 90L        2       A
//   10 + 90L       201 * A archiver records
//   10 + 90L+201A  7       options, one byte each, 0 = off
//   17 + 90L+201A  1       optional: open inbound (absent or 0 = echomail is
//                          taken only from links in the area's list)
// Link record (90 bytes): 0 zone, 2 net, 4 node, 6 point (u16 each); 8 u32
// outbound packet number (0 in the file; the tosser's run state); 12 password
// (9 bytes, NUL-terminated, at most 8 characters); 21 archiver index; 23 u16
// fakenet; every other byte belongs to the setup program and is carried.
// Archiver record (201 bytes): 0 i32 signature offset (negative: from the end);
// 4 name (14); 18 signature as lower-case hex digits (21); 39 pack command
// (81); 120 unpack command (81).
//
// Invariant: Decode(Encode(s)) == s for every set-up that Decode produced, the
// bytes the tosser does not interpret included.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace common {

inline constexpr std::size_t kFidoLinkSize = 90;
inline constexpr std::size_t kFidoArchiverSize = 201;
inline constexpr std::size_t kFidoOptionCount = 7;
inline constexpr std::size_t kFidoPasswordMax = 8;

struct FidoAddress {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  friend bool operator==(const FidoAddress&, const FidoAddress&) = default;
};

struct FidoLink {
  FidoAddress address;       // zone 0: the slot is unused
  std::uint32_t PacketNumber = 0;
  std::string Password;      // empty: none
  std::uint8_t ArchiverIndex = 0;
  std::uint16_t Fakenet = 0;
  std::array<std::byte, kFidoLinkSize> raw{};  // the setup program's own bytes
  friend bool operator==(const FidoLink&, const FidoLink&) = default;
};

struct FidoArchiver {
  std::int32_t SignatureOffset = 0;
  std::string Name;
  std::string Signature;
  std::string PackCommand;
  std::string UnpackCommand;
  friend bool operator==(const FidoArchiver&, const FidoArchiver&) = default;
};

// Option bytes.
enum class FidoOption : std::size_t {
  kSwap = 0,
  kKeepBad = 1,
  kSysopNetmail = 2,
  kRescanSemaphores = 3,
  kBounce = 6,
};

struct FidoSetup {
  std::vector<FidoLink> links;
  std::vector<FidoArchiver> archivers;
  std::array<std::uint8_t, kFidoOptionCount> options{};
  bool openInbound = false;   // the optional eighth byte
  bool hasOpenInboundByte = false;

  bool Option(FidoOption o) const { return options[static_cast<std::size_t>(o)] != 0; }
  friend bool operator==(const FidoSetup&, const FidoSetup&) = default;
};

struct FidoDecodeResult {
  std::optional<FidoSetup> setup;
  bool badSignature = false;  // otherwise a failure means the file is short
};

FidoDecodeResult DecodeFidoSetup(std::span<const std::byte> file);
std::vector<std::byte> EncodeFidoSetup(const FidoSetup& setup);

// Writes an empty set-up (no links, no archivers, every option off) for a
// new store: written beside the target and renamed over it. False on failure.
[[nodiscard]] bool WriteEmptyFidoSetup(const std::filesystem::path& path);
[[nodiscard]] bool WriteFidoSetup(const std::filesystem::path& path, const FidoSetup& setup);

}  // namespace common
