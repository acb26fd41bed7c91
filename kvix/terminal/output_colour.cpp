// kvix/terminal/output_colour.cpp: colour slots and the sequences that bring
// the caller's terminal to a slot's colour, sending only the differences.
#include "kvix/terminal/output.h"

#include <cassert>
#include <string>

namespace kvix::terminal {
namespace {

// PC colour number (black, blue, green, cyan, red, magenta, brown, white) to
// the ANSI colour number.
constexpr int kColourOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint8_t kAttrReverse = 0x01;
constexpr std::uint8_t kAttrBright = 0x02;
constexpr std::uint8_t kAttrBlink = 0x04;

struct WantedLook {
  int fg = 7;
  int bg = 0;
  bool reverse = false;
  bool bold = false;
  bool blink = false;
};

}  // namespace

std::uint8_t Output::ColourValue(int slot, bool colourMode) const {
  assert(slot >= 0 && slot < kColourSlots && "colour slot out of range");
  if (colourMode) return colourTable_[static_cast<std::size_t>(slot)];
  const std::uint8_t attr = attrTable_[static_cast<std::size_t>(slot)];
  if (attr == 0) return 0x07;
  unsigned v = 0;
  if (attr & kAttrReverse) v = 0x70;
  if (attr & kAttrBright) v += 0x0F;
  if (attr & kAttrBlink) v = (attr & (kAttrReverse | kAttrBright)) ? v + 0x80 : 0x87;
  return static_cast<std::uint8_t>(v);
}

void Output::SetColour(int slot) {
  assert(slot >= 0 && slot < kColourSlots && "colour slot out of range");
  if (slot == curSlot_) return;
  curSlot_ = slot;
  if (console_ != nullptr) console_->SetAttribute(ColourValue(slot, console_->IsColourDisplay()));

  // "TTY" has neither colours nor attributes, whatever an old record says.
  const bool tty = Type() == TermType::kTty;
  const bool colours = !tty && (terminal_.TermFlags & kTermColours) != 0;
  const bool attributes = !tty && (terminal_.TermFlags & kTermAttributes) != 0;
  if (!colours && !attributes) return;
  const std::uint8_t v = ColourValue(slot, colours);

  if (Type() == TermType::kAvatar0) {
    const std::uint8_t seq[] = {0x16, 0x01, v};
    SendRawBytes(seq);
    return;
  }

  WantedLook want;
  if (colours) {
    want.fg = v & 0x0F;
    want.bg = v >> 4;
  } else {
    // Reverse stands for a background (bits 4-6); bit 7 alone is blink only,
    // as the sysop's monochrome console shows it.
    want.reverse = (v & 0x70) != 0;
  }
  want.bold = (v & 0x08) != 0;
  want.blink = (v & 0x80) != 0;

  std::string params;
  bool started = false;
  const bool reset = (reverseOn_ && !want.reverse) || (boldOn_ && !want.bold) ||
                     (blinkOn_ && !want.blink) || curFg_ == -1;
  if (reset) {
    reverseOn_ = boldOn_ = blinkOn_ = false;
    curFg_ = 7;
    curBg_ = 0;
    started = true;  // an empty first parameter: the terminal reads it as 0, reset all
  }
  const auto add = [&](const std::string& p) {
    if (started) params += ';';
    params += p;
    started = true;
  };
  if (want.reverse && !reverseOn_) {
    add("7");
    reverseOn_ = true;
  }
  if (want.bold && !boldOn_) {
    add("1");
    boldOn_ = true;
  }
  if (want.blink && !blinkOn_) {
    add("5");
    blinkOn_ = true;
  }
  if (colours) {
    if (want.fg != curFg_) add("3" + std::to_string(kColourOrder[want.fg & 7]));
    if (want.bg != curBg_) add("4" + std::to_string(kColourOrder[want.bg & 7]));
    curFg_ = want.fg;
    curBg_ = want.bg;
  }
  if (!started) return;
  SendCsi("%sm", params.c_str());
}

void Output::ResetColour(int slot) {
  curFg_ = -1;
  curBg_ = -1;
  reverseOn_ = boldOn_ = blinkOn_ = false;
  curSlot_ = slot + 1;  // anything but the slot, so SetColour acts
  SetColour(slot);
}

}  // namespace kvix::terminal
