// lined/telnet_codec.cpp: telnet decoding (RFC 854/855, NAWS 1073, TTYPE 1091).
// The decoder's state lives between Feed calls, so a sequence split anywhere
// is resumed where it stopped.
#include "lined/telnet_codec.h"

namespace lined {
namespace {

constexpr std::uint8_t kSe = 240, kIp = 244, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254;
constexpr std::uint8_t kBinary = 0, kEcho = 1, kSga = 3, kTtype = 24, kNaws = 31;
constexpr std::uint8_t kTtypeIs = 0, kTtypeSend = 1;

// One bit for each option: option 31 is bit 31 of word 0, option 39 bit 7 of word 1. An eight-bit
// option number cannot index past word 7.
bool Has(const std::uint32_t (&set)[8], std::uint8_t o) { return (set[o / 32] >> (o % 32)) & 1u; }
void Put(std::uint32_t (&set)[8], std::uint8_t o, bool on) {
  if (on) set[o / 32] |= 1u << (o % 32);
  else set[o / 32] &= ~(1u << (o % 32));
}

std::string Triple(std::uint8_t command, std::uint8_t option) {
  return std::string{static_cast<char>(kIac), static_cast<char>(command), static_cast<char>(option)};
}

bool WeOffer(std::uint8_t o) { return o == kBinary || o == kEcho || o == kSga; }
bool WeAccept(std::uint8_t o) { return o == kBinary || o == kSga || o == kNaws || o == kTtype; }

std::string TtypeSend() {
  return std::string{static_cast<char>(kIac), static_cast<char>(kSb), static_cast<char>(kTtype),
                     static_cast<char>(kTtypeSend), static_cast<char>(kIac), static_cast<char>(kSe)};
}

}  // namespace

// The three WILLs here must match the options the constructor marks in weWill_, or the client's DO
// for one would draw a second WILL.
std::string TelnetDecoder::Greeting() {
  return Triple(kWill, kEcho) + Triple(kWill, kSga) + Triple(kDo, kSga) + Triple(kWill, kBinary) +
         Triple(kDo, kBinary) + Triple(kDo, kNaws) + Triple(kDo, kTtype);
}

// The greeting's offers count as said, so the client's agreement is not answered again.
TelnetDecoder::TelnetDecoder() {
  // The greeting's DO requests are not recorded in theyWill_, so the client's first WILL TTYPE
  // still counts as a change and makes Command ask for the name.
  for (std::uint8_t o : {kEcho, kSga, kBinary}) Put(weWill_, o, true);
}

void TelnetDecoder::Feed(std::span<const std::byte> in, TelnetInput& out) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(in.data());
  const std::size_t n = in.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t b = bytes[i];
    switch (state_) {
      case State::kData: {
        if (b == kIac) {
          state_ = State::kCommand;
          break;
        }
        // The byte after a CR must go through Data, which may have to drop it; the run copy below
        // would pass it on.
        if (afterCr_ || b == '\r') {
          Data(b, out);
          break;
        }
        // Plain data (nearly all of it): copy the run up to the next IAC or CR at once.
        std::size_t end = i + 1;
        while (end < n && bytes[end] != kIac && bytes[end] != '\r') ++end;
        out.data.append(reinterpret_cast<const char*>(bytes + i), end - i);
        // The loop's own increment then lands on the byte that stopped the run.
        i = end - 1;
        break;
      }
      case State::kCommand:
        if (b == kIac) {
          Data(kIac, out);
          state_ = State::kData;
        } else if (b >= kWill) {
          // Only 251 to 254 get here, as 255 was taken above. The verb is kept because its option
          // byte may come in a later Feed.
          command_ = b;
          state_ = State::kOption;
        } else if (b == kSb) {
          sub_.clear();
          subOverflow_ = false;
          state_ = State::kSub;
        } else {
          // An interrupt is the telnet form of the caller's Ctrl-C.
          if (b == kIp) Data(0x03, out);
          // Other commands vanish without touching afterCr_, so CR, IAC NOP, LF still folds to one
          // CR.
          state_ = State::kData;
        }
        break;
      case State::kOption:
        Command(command_, b, out);
        state_ = State::kData;
        break;
      case State::kSub:
        if (b == kIac) {
          state_ = State::kSubIac;
        } else if (sub_.size() < kMaxSub) {
          sub_.push_back(static_cast<char>(b));
        } else {
          // The byte that finds sub_ full is dropped and EndSub never runs, so nothing is
          // reported; what follows is decoded as ordinary data.
          state_ = State::kData;  // invariant 3
        }
        break;
      case State::kSubIac:
        if (b == kSe) {
          EndSub(out);
          state_ = State::kData;
        } else if (b == kIac) {
          // A doubled IAC is stored once, so the lengths EndSub checks count decoded bytes.
          if (sub_.size() < kMaxSub) sub_.push_back(static_cast<char>(kIac));
          state_ = State::kSub;
        } else {
          // IAC followed by anything but SE or IAC ends a broken subnegotiation.
          state_ = State::kData;
        }
        break;
    }
  }
}

void TelnetDecoder::Data(std::uint8_t b, TelnetInput& out) {
  if (afterCr_ && (b == 0 || b == '\n')) {
    afterCr_ = false;
    return;
  }
  // A second CR is delivered and arms the folding again: CR CR LF gives two CRs, while CR LF LF
  // gives CR LF.
  afterCr_ = b == '\r';
  out.data.push_back(static_cast<char>(b));
}

void TelnetDecoder::Command(std::uint8_t command, std::uint8_t option, TelnetInput& out) {
  switch (command) {
    case kDo:
      if (WeOffer(option)) {
        if (!Has(weWill_, option)) out.reply += Triple(kWill, option);
        Put(weWill_, option, true);
      } else if (!Has(refused_, option)) {
        out.reply += Triple(kWont, option);
        Put(refused_, option, true);
      }
      break;
    case kDont:
      // The bit is tested before it is cleared, so a repeated DONT gets no second WONT.
      if (Has(weWill_, option)) out.reply += Triple(kWont, option);
      Put(weWill_, option, false);
      break;
    case kWill:
      // No DO is sent back, since the greeting already asked for all four accepted options.
      if (WeAccept(option)) {
        if (!Has(theyWill_, option)) {
          Put(theyWill_, option, true);
          if (option == kTtype) out.reply += TtypeSend();
        }
      } else if (!Has(refused_, option)) {
        out.reply += Triple(kDont, option);
        Put(refused_, option, true);
      }
      break;
    case kWont:
      // Clearing the bit lets a later WILL TTYPE ask for the name again.
      Put(theyWill_, option, false);
      break;
    default: break;
  }
}

void TelnetDecoder::EndSub(TelnetInput& out) {
  if (sub_.empty()) return;
  const auto option = static_cast<std::uint8_t>(sub_[0]);
  // The cast through an unsigned byte stops a signed char of 0xFF from widening to 0xFFFF and
  // spoiling the sizes below.
  const auto at = [&](std::size_t i) { return static_cast<std::uint16_t>(static_cast<std::uint8_t>(sub_[i])); };
  // Five bytes are the option and two big-endian numbers: 0, 255, 0, 25 reads as 255 columns by 25
  // rows.
  if (option == kNaws && sub_.size() == 5) {
    out.window = std::pair<std::uint16_t, std::uint16_t>{static_cast<std::uint16_t>(at(1) << 8 | at(2)),
                                                         static_cast<std::uint16_t>(at(3) << 8 | at(4))};
  } else if (option == kTtype && sub_.size() >= 2 && at(1) == kTtypeIs) {
    std::string name;
    for (std::size_t i = 2; i < sub_.size() && name.size() < 40; ++i) {
      const char c = sub_[i];
      if (c > ' ' && c < 127) name.push_back(c);  // printable only: it is shown and logged
    }
    // The name is set even when no character survived the filter, so it can be present but empty.
    out.terminalType = name;
  }
}

// TelnetPort::WriteCaller counts on this exact growth, two bytes for an IAC and one otherwise, to
// map a partial write back to its queue.
void AppendEscaped(std::string& out, std::span<const std::byte> data) {
  for (const std::byte b : data) {
    out.push_back(static_cast<char>(b));
    if (static_cast<std::uint8_t>(b) == kIac) out.push_back(static_cast<char>(kIac));
  }
}

}  // namespace lined
