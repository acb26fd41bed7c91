// kvix/terminal/output.cpp: character and formatted output, raw sequences and
// the block writes under them.
#include "kvix/terminal/output.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <string>

#include "kvix/terminal/utf8_charset.h"

namespace kvix::terminal {
namespace {

// Bytes below 20h count as control codes. 7Fh does not, so it travels inside a block like any
// printable character.
bool IsControl(std::uint8_t c) { return c < 0x20; }

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Formats into `out`; returns the length kept (cut to the buffer, never
// negative), so a long value never overflows and a bad format shows nothing.
std::size_t FormatInto(std::span<char> out, const char* format, std::va_list args) {
  const int wanted = std::vsnprintf(out.data(), out.size(), format, args);
  if (wanted < 0) return 0;
  // vsnprintf returns the length the whole text would have needed: 600 characters into a 512-byte
  // buffer give 600, cut here to 511, the last byte being the terminator. The buffer must not be
  // empty, or size() - 1 would wrap round.
  return std::min(static_cast<std::size_t>(wanted), out.size() - 1);
}

}  // namespace

Output::Output(CharTables& tables) : tables_(tables) {}

void Output::SetColourTables(std::span<const std::uint8_t> attrTable,
                             std::span<const std::uint8_t> colourTable) {
  // copy_n reads exactly kColourSlots bytes from each table whatever its size: a longer one loses
  // its tail, and a shorter one must never be passed, as the assert vanishes in release builds.
  assert(attrTable.size() >= kColourSlots && colourTable.size() >= kColourSlots &&
         "a colour table has one entry per slot");
  std::copy_n(attrTable.begin(), kColourSlots, attrTable_.begin());
  std::copy_n(colourTable.begin(), kColourSlots, colourTable_.begin());
}

// The two flags go up together: carrierLost silences the sending methods through Silent(), while
// outputAborted makes PagePause and DrainOutput give up instead of waiting for someone who has
// gone.
void Output::LoseCarrier() {
  state_.carrierLost = true;
  state_.outputAborted = true;
}

// Hands the driver the rest again and again until all is taken; a driver
// that takes nothing is asked for the carrier, so a dead line never holds
// the board.
void Output::WriteBlock(std::span<const std::uint8_t> bytes) {
  if (line_ == nullptr) return;
  while (!bytes.empty() && !state_.carrierLost) {
    // The min keeps subspan below within its range even if the driver reports more bytes than it
    // was offered.
    const std::size_t taken = std::min(line_->Write(bytes), bytes.size());
    if (taken == 0 && !line_->CarrierPresent()) {
      LoseCarrier();
      return;
    }
    bytes = bytes.subspan(taken);
  }
}

void Output::WriteText(std::span<const std::uint8_t> bytes) {
  if (line_ == nullptr) return;
  if (tables_.currentCharset != kCharsetUtf8) {
    WriteBlock(bytes);
    return;
  }
  std::string utf8;
  // One character can take several bytes in UTF-8, so the result goes into a growing string
  // instead of a block of kOutBufSize.
  AppendAsUtf8(bytes, utf8);
  WriteBlock(Bytes(utf8));
}

void Output::Echo(std::span<const std::uint8_t> bytes) {
  if (ConsoleSink* local = LocalEcho(); local != nullptr && !bytes.empty()) local->Put(bytes);
}

// Echoes c untranslated in pieces of at most kOutBufSize: 300 becomes 133, 133 and 34. A count of
// zero or less shows nothing.
void Output::EchoRepeat(int count, std::uint8_t c) {
  std::array<std::uint8_t, kOutBufSize> run{};
  while (count > 0) {
    const int n = std::min(count, static_cast<int>(run.size()));
    std::fill_n(run.begin(), n, c);
    Echo(std::span(run).first(static_cast<std::size_t>(n)));
    count -= n;
  }
}

// Returns the argument itself, never the translated byte, even when silent. Only '\n' is special;
// '\r' is sent like any other character, so "\r\n" reaches the line as CR CR LF.
std::uint8_t Output::OutChar(std::uint8_t c) {
  if (Silent()) return c;
  if (c == '\n') {
    OutNewline();
    return c;
  }
  Echo(std::span(&c, 1));
  const std::uint8_t sent = tables_.outTable[c];
  WriteText(std::span(&sent, 1));
  return c;
}

void Output::OutNewline() {
  if (Silent()) return;
  static constexpr std::uint8_t kCrLf[] = {'\r', '\n'};
  Echo(kCrLf);
  if (line_ != nullptr) {
    // WriteBlock rather than WriteText: the line end bypasses both outTable and the UTF-8
    // conversion.
    WriteBlock(kCrLf);
    if (state_.abortKeysOn && !state_.carrierLost) HandleAbortReply(line_->CheckAbortKeys(true));
  }
  // Counting comes last, so the line end is already out when a page pause puts up its prompt.
  // After an abort or a lost carrier PagePause returns at once.
  CountLine();
}

void Output::CountLine() {
  if (state_.linesLeft <= 0) return;  // paging off: stays put, never wraps round
  if (--state_.linesLeft == 0) PagePause();
}

void Output::OutStr(std::string_view text) {
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  std::array<std::uint8_t, kOutBufSize> block{};
  std::size_t i = 0;
  while (i < text.size() && !Silent()) {
    const std::size_t start = i;
    std::size_t n = 0;
    while (i < text.size() && n < block.size()) {
      const std::uint8_t sent = tables_.outTable[static_cast<std::uint8_t>(text[i])];
      // The test is on the translated byte, because a table can map a printable character onto a
      // control code; such a byte ends the run and goes out alone.
      if (IsControl(sent)) break;
      block[n++] = sent;
      ++i;
    }
    if (n > 0) {
      WriteText(std::span(block).first(n));
      // Translation is one byte for one, so the n bytes sent match the n source bytes from start,
      // and the console gets those untranslated.
      Echo(Bytes(text.substr(start, n)));
      continue;
    }
    // Reached when the next byte translates to a control code. OutChar gets the original byte, so
    // '\n' still becomes a counted line end, and the increment guarantees progress.
    OutChar(static_cast<std::uint8_t>(text[i++]));
  }
}

void Output::OutLine(std::string_view text) {
  OutStr(text);
  OutChar('\n');
}

// Unlike OutStr this neither stops at a NUL nor treats '\n' specially: each byte is only
// translated, and no line is counted.
void Output::OutBuf(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, kOutBufSize> block{};
  while (!bytes.empty() && !Silent()) {
    const std::size_t n = std::min(bytes.size(), block.size());
    for (std::size_t i = 0; i < n; ++i) block[i] = tables_.outTable[bytes[i]];
    WriteText(std::span(block).first(n));
    Echo(bytes.first(n));
    bytes = bytes.subspan(n);
  }
}

void Output::OutBuf(std::string_view bytes) { OutBuf(Bytes(bytes)); }

void Output::OutRepeat(int count, std::uint8_t c) {
  if (Silent() || count <= 0) return;
  // Up to 132 copies go out as one block; from 133 on each takes the OutChar path.
  if (count > static_cast<int>(kOutBufSize) - 1) {
    for (int i = 0; i < count; ++i) OutChar(c);
    return;
  }
  std::array<std::uint8_t, kOutBufSize> block{};
  std::fill_n(block.begin(), count, tables_.outTable[c]);
  WriteText(std::span(block).first(static_cast<std::size_t>(count)));
  EchoRepeat(count, c);
}

int Output::OutPrintf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int n = VOutPrintf(format, args);
  va_end(args);
  return n;
}

int Output::VOutPrintf(const char* format, std::va_list args) {
  std::array<char, kFormatBufSize> buf{};
  const std::size_t n = FormatInto(buf, format, args);
  // OutStr stops at a NUL, so a "%c" of 0 ends the shown text early, while the returned length
  // still counts what follows it.
  OutStr(std::string_view(buf.data(), n));
  return static_cast<int>(n);
}

int Output::OutHiPrintf(int normalSlot, int highSlot, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int n = VOutHiPrintf(normalSlot, highSlot, format, args);
  va_end(args);
  return n;
}

int Output::VOutHiPrintf(int normalSlot, int highSlot, const char* format, std::va_list args) {
  std::array<char, kFormatBufSize> buf{};
  // Formatting happens before the markup is read, so a "~" that comes from an argument switches
  // colour as well.
  const std::size_t n = FormatInto(buf, format, args);
  return OutHiStr(normalSlot, highSlot, std::string_view(buf.data(), n));
}

int Output::OutHiStr(int normalSlot, int highSlot, std::string_view text) {
  if (const auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  std::size_t i = 0;
  int slot = normalSlot;
  // A leading "~" picks the high slot before the first SetColour, so no sequence for the normal
  // slot is sent just to be replaced.
  if (!text.empty() && text[0] == '~') {
    slot = highSlot;
    i = 1;
  }
  SetColour(slot);
  while (i < text.size()) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c == '~') {
      slot = slot == normalSlot ? highSlot : normalSlot;
      SetColour(slot);
      ++i;
      continue;
    }
    // Control codes leave the run because OutBuf would send '\n' without CR LF and without
    // counting the line.
    if (IsControl(c)) {
      OutChar(c);
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && text[end] != '~' && !IsControl(static_cast<std::uint8_t>(text[end]))) ++end;
    OutBuf(text.substr(i, end - i));  // OutBuf cuts runs beyond outBuf's 133 bytes
    i = end;
  }
  return static_cast<int>(text.size());
}

int Output::OutErrPrintf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const int n = VOutErrPrintf(format, args);
  va_end(args);
  return n;
}

int Output::VOutErrPrintf(const char* format, std::va_list args) {
  std::array<char, kFormatBufSize> buf{};
  const std::size_t n = FormatInto(buf, format, args);
  OutErrStr(std::string_view(buf.data(), n));
  return static_cast<int>(n);
}

void Output::OutErrStr(std::string_view text) {
  const int saved = curSlot_;
  SetColour(kSlotError);
  OutStr(text);
  SetColour(saved);
}

void Output::SendCsi(const char* format, ...) {
  std::array<char, kCsiBufSize> csiBuf{};
  csiBuf[0] = '\x1b';
  csiBuf[1] = '[';
  std::va_list args;
  va_start(args, format);
  // ESC and "[" take the first two of 256 bytes; of the 254 left one is the terminator, hence at
  // most 253 parameter bytes.
  const std::size_t n = FormatInto(std::span(csiBuf).subspan(2), format, args);
  va_end(args);
  SendRawBytes(Bytes(std::string_view(csiBuf.data(), 2 + n)));
}

// The formatted length counts a "%c" of 0 too, so AVATAR/0 codes holding a
// NUL byte go out whole.
void Output::SendRaw(const char* format, ...) {
  std::array<char, kCsiBufSize> buf{};
  std::va_list args;
  va_start(args, format);
  const std::size_t n = FormatInto(buf, format, args);
  va_end(args);
  SendRawBytes(Bytes(std::string_view(buf.data(), n)));
}

void Output::SendTextBytes(std::span<const std::uint8_t> bytes) {
  if (Silent()) return;
  WriteText(bytes);
}

void Output::SendRawBytes(std::span<const std::uint8_t> bytes) {
  if (Silent()) return;
  // No UTF-8 conversion here: an AVATAR count or colour byte of 80h or more must arrive as one
  // byte.
  WriteBlock(bytes);
}

}  // namespace kvix::terminal
