// common/fido_setup.cpp: coding "dat/fido.dat" field by field. Each link record
// starts as the copy of the bytes it was read from, so a save carries every byte
// the tosser does not interpret; a file cut short or without its signature
// decodes to no set-up rather than half of one.
#include "common/fido_setup.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/file/byte_order.h"

namespace common {
namespace {

constexpr char kSignature[] = "FDAT1";

// `r` must be exactly kFidoLinkSize bytes, since all of it is copied into `raw`.
FidoLink DecodeLink(std::span<const std::byte> r) {
  FidoLink link;
  std::copy(r.begin(), r.end(), link.raw.begin());
  link.address = {platform::GetU16(r, 0), platform::GetU16(r, 2), platform::GetU16(r, 4), platform::GetU16(r, 6)};
  link.PacketNumber = platform::GetU32(r, 8);
  link.Password = platform::GetString(r, 12, kFidoPasswordMax);  // at most 8 even without its NUL
  link.ArchiverIndex = platform::GetU8(r, 21);
  link.Fakenet = platform::GetU16(r, 23);
  return link;
}

// The raw bytes go in first and the decoded fields over them, so changed fields win; in the other
// order the old values would come back. Byte 22 and bytes 25 to 89 are left as `raw` had them.
void EncodeLink(const FidoLink& link, std::span<std::byte> r) {
  std::copy(link.raw.begin(), link.raw.end(), r.begin());
  platform::PutU16(r, 0, link.address.zone);
  platform::PutU16(r, 2, link.address.net);
  platform::PutU16(r, 4, link.address.node);
  platform::PutU16(r, 6, link.address.point);
  platform::PutU32(r, 8, link.PacketNumber);
  // Nine bytes, 12 to 20, with room for the NUL after eight characters; the archiver index follows
  // at 21.
  platform::PutString(r, 12, kFidoPasswordMax + 1, link.Password);
  platform::PutU8(r, 21, link.ArchiverIndex);
  platform::PutU16(r, 23, link.Fakenet);
}

// The fields lie end to end: 4 + 14 = 18, 18 + 21 = 39, 39 + 81 = 120 and 120 + 81 = 201, the
// record size. The initialiser follows the member order of FidoArchiver, so reordering the members
// would mix up the strings.
FidoArchiver DecodeArchiver(std::span<const std::byte> r) {
  return {static_cast<std::int32_t>(platform::GetU32(r, 0)), platform::GetString(r, 4, 14), platform::GetString(r, 18, 21),
          platform::GetString(r, 39, 81), platform::GetString(r, 120, 81)};
}

void EncodeArchiver(const FidoArchiver& a, std::span<std::byte> r) {
  // A negative offset keeps its bit pattern: -2 is stored as FFFFFFFEh, and DecodeArchiver casts
  // it back to -2.
  platform::PutU32(r, 0, static_cast<std::uint32_t>(a.SignatureOffset));
  platform::PutString(r, 4, 14, a.Name);
  platform::PutString(r, 18, 21, a.Signature);
  platform::PutString(r, 39, 81, a.PackCommand);
  platform::PutString(r, 120, 81, a.UnpackCommand);
}

// Closes the file on the early returns of WriteFidoSetup, where the result of fclose no longer
// matters.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

// `at` walks through the file, and each block is read after `need` has found it whole. With 2
// links and 1 archiver, the archiver count is at 188, the options at 391, and the file is 398
// bytes, or 399 with the optional byte.
FidoDecodeResult DecodeFidoSetup(std::span<const std::byte> file) {
  FidoDecodeResult result;
  if (file.size() < 2) return result;
  // The length is tested first so that memcmp has its five bytes. A file of 2 to 5 bytes therefore
  // counts as a bad signature, while one of 0 or 1 counts as short.
  if (file.size() < 6 || std::memcmp(file.data(), kSignature, 5) != 0) {
    result.badSignature = true;
    return result;
  }
  std::size_t at = 6;
  const auto need = [&](std::size_t n) { return at + n <= file.size(); };
  // Filled apart from `result` and moved there at the end, so a return halfway leaves
  // `result.setup` empty.
  FidoSetup setup;
  if (!need(2)) return result;
  const std::size_t linkCount = platform::GetU16(file, at);
  at += 2;
  // The whole block is checked before the loop, so every subspan is in range and a count too large
  // for the file adds no links.
  if (!need(linkCount * kFidoLinkSize)) return result;
  for (std::size_t i = 0; i < linkCount; ++i, at += kFidoLinkSize)
    setup.links.push_back(DecodeLink(file.subspan(at, kFidoLinkSize)));
  if (!need(2)) return result;
  const std::size_t archiverCount = platform::GetU16(file, at);
  at += 2;
  if (!need(archiverCount * kFidoArchiverSize)) return result;
  for (std::size_t i = 0; i < archiverCount; ++i, at += kFidoArchiverSize)
    setup.archivers.push_back(DecodeArchiver(file.subspan(at, kFidoArchiverSize)));
  if (!need(kFidoOptionCount)) return result;
  for (std::size_t i = 0; i < kFidoOptionCount; ++i) setup.options[i] = platform::GetU8(file, at + i);
  at += kFidoOptionCount;
  // The byte's presence is kept apart from its value, so that encoding can tell an absent byte
  // from a 0.
  if (need(1)) {
    setup.hasOpenInboundByte = true;
    setup.openInbound = platform::GetU8(file, at) != 0;
  }
  result.setup = std::move(setup);
  return result;
}

// The size is worked out first, and the writes then fill it exactly. An empty set-up takes 6 + 2 +
// 2 + 7 = 17 bytes. The optional byte is added when it was present before or when openInbound is
// set, since leaving it out would mean off.
std::vector<std::byte> EncodeFidoSetup(const FidoSetup& setup) {
  const std::size_t size = 6 + 2 + setup.links.size() * kFidoLinkSize + 2 +
                           setup.archivers.size() * kFidoArchiverSize + kFidoOptionCount +
                           (setup.hasOpenInboundByte || setup.openInbound ? 1 : 0);
  std::vector<std::byte> file(size);
  std::span<std::byte> b(file);
  platform::PutString(b, 0, 6, kSignature);
  std::size_t at = 6;
  // The count has 16 bits in the file, so the format holds at most 65535 links; the same goes for
  // archivers.
  platform::PutU16(b, at, static_cast<std::uint16_t>(setup.links.size()));
  at += 2;
  for (const FidoLink& link : setup.links) {
    EncodeLink(link, b.subspan(at, kFidoLinkSize));
    at += kFidoLinkSize;
  }
  platform::PutU16(b, at, static_cast<std::uint16_t>(setup.archivers.size()));
  at += 2;
  for (const FidoArchiver& a : setup.archivers) {
    EncodeArchiver(a, b.subspan(at, kFidoArchiverSize));
    at += kFidoArchiverSize;
  }
  for (std::size_t i = 0; i < kFidoOptionCount; ++i) platform::PutU8(b, at + i, setup.options[i]);
  at += kFidoOptionCount;
  // `at` is below `size` here just when the size included the optional byte.
  if (at < size) platform::PutU8(b, at, setup.openInbound ? 1 : 0);
  return file;
}

// The target is replaced by the rename, after the new file is complete and closed; a failure
// before that leaves the old set-up in place.
bool WriteFidoSetup(const std::filesystem::path& path, const FidoSetup& setup) {
  const std::vector<std::byte> bytes = EncodeFidoSetup(setup);
  std::filesystem::path fresh = path;
  fresh += ".new";
  {
    // Mode "wb" empties a ".new" file left from an earlier attempt.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(fresh.c_str(), "wb"));
    if (!file) return false;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) return false;
    // Buffered bytes may reach the disk as late as the close, so its result counts too. release()
    // gives up ownership first, or FileCloser would close the file a second time.
    if (std::fclose(file.release()) != 0) return false;
  }
  std::error_code ec;
  std::filesystem::rename(fresh, path, ec);
  return !ec;
}

// A default FidoSetup encodes to 17 bytes: the signature, two zero counts and seven zero options,
// without the optional byte.
bool WriteEmptyFidoSetup(const std::filesystem::path& path) {
  return WriteFidoSetup(path, FidoSetup{});
}

}  // namespace common
