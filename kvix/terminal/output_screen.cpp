// kvix/terminal/output_screen.cpp: screen operations rendered per terminal
// type. The console always gets the effect with its own operations; where the
// caller gets an escape sequence, the console's cursor moves by the same
// amount. Short moves (up to 4 columns) are backspaces or rewrites, which
// every terminal understands and which cost no more bytes.
#include "kvix/terminal/output.h"

#include <algorithm>

namespace kvix::terminal {
namespace {

constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kFormFeed = 0x0C;
constexpr std::uint8_t kAvatarCommand = 0x16;  // ^V
constexpr std::uint8_t kAvatarRepeat = 0x19;   // ^Y char count
constexpr std::uint8_t kBoxHorizontal = 0xC4;

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::uint8_t ByteOf(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// The rest/text arguments name `count` characters; a shorter text is what there is.
std::string_view FirstOf(std::string_view text, int count) {
  return text.substr(0, static_cast<std::size_t>(std::max(count, 0)));
}

}  // namespace

void Output::MoveLocalCursor(int columns) {
  ConsoleSink* local = LocalEcho();
  if (local == nullptr) return;
  local->MoveTo(std::max(1, local->Column() + columns), local->Row());
}

// The console has no insert or delete: the rest of the line is written again
// and the cursor goes back to where the caller's cursor is.
void Output::RewriteLocally(std::string_view rest, int backBy) {
  ConsoleSink* local = LocalEcho();
  if (local == nullptr) return;
  const int column = local->Column();
  const int row = local->Row();
  local->Put(Bytes(rest));
  local->MoveTo(std::max(1, column + static_cast<int>(rest.size()) - backBy), row);
}

void Output::ClearScreen() {
  if (Silent()) return;
  if (ConsoleSink* local = LocalEcho()) local->ClearWindow();
  switch (Type()) {
    case TermType::kTty:
    case TermType::kAvatar0:
      SendRawBytes(std::span(&kFormFeed, 1));
      break;
    case TermType::kAnsiBbs:
      SendCsi("2J");
      break;
    case TermType::kVt100:
    case TermType::kVt200:
      SendCsi("2J");
      SendCsi("H");
      break;
  }
  state_.linesLeft = static_cast<std::int16_t>(state_.screenHeight - 1);
}

void Output::GotoXY(int column, int row) {
  if (Silent()) return;
  if (ConsoleSink* local = LocalEcho()) local->MoveTo(column, row);
  if (Type() == TermType::kAnsiBbs) {
    SendCsi("%d;%dH", row, column);
  } else if (Type() == TermType::kAvatar0) {
    const std::uint8_t seq[] = {kAvatarCommand, 0x08, ByteOf(row), ByteOf(column)};
    SendRawBytes(seq);
  }
}

void Output::ClearEol(int count) {
  if (Silent()) return;
  if (Type() == TermType::kTty) {
    OutRepeat(count, ' ');
    OutRepeat(count, kBackspace);
    return;
  }
  if (ConsoleSink* local = LocalEcho()) local->ClearEol();
  if (Type() == TermType::kAnsiBbs) {
    SendCsi("K");
  } else if (Type() == TermType::kAvatar0) {
    const std::uint8_t seq[] = {kAvatarCommand, 0x07};
    SendRawBytes(seq);
  }
}

void Output::ClearEos() {
  if (Silent()) return;
  if (ConsoleSink* local = LocalEcho()) local->ClearEos();
  SendCsi("J");
}

void Output::CursorLeft(int count) {
  if (Silent() || count <= 0) return;
  if (count <= 4 || Type() == TermType::kTty) {
    OutRepeat(count, kBackspace);
    return;
  }
  MoveLocalCursor(-count);
  SendCsi("%dD", count);
}

void Output::CursorRight(std::string_view text, int count) {
  if (Silent() || count <= 0) return;
  if (count <= 4 || Type() == TermType::kTty) {
    OutBuf(FirstOf(text, count));
    return;
  }
  MoveLocalCursor(count);
  SendCsi("%dC", count);
}

void Output::AdvanceBlank(int count) {
  if (Silent() || count <= 0) return;
  if (Type() == TermType::kAnsiBbs && count >= 5) {
    MoveLocalCursor(count);
    SendCsi("%dC", count);
    return;
  }
  if (Type() == TermType::kAvatar0 && count >= 3) {
    EchoRepeat(count, ' ');  // the caller's screen gets blanks, so does the console
    for (int left = count; left > 0; left -= 255) {
      const std::uint8_t seq[] = {kAvatarRepeat, ' ', ByteOf(std::min(left, 255))};
      SendRawBytes(seq);
    }
    return;
  }
  OutRepeat(count, ' ');
}

void Output::DeleteChar(std::string_view rest, int count) {
  if (Silent()) return;
  rest = FirstOf(rest, count);
  if (Type() == TermType::kTty) {
    OutBuf(rest);
    OutRepeat(1, ' ');
    OutRepeat(count + 1, kBackspace);
    return;
  }
  RewriteLocally(std::string(rest) + ' ', count + 1);
  if (Type() == TermType::kAvatar0) {
    const std::uint8_t seq[] = {kAvatarCommand, 0x0E};
    SendRawBytes(seq);
  } else {
    SendCsi("P");
  }
}

void Output::InsertChar(std::uint8_t c, std::string_view rest, int count) {
  if (Silent()) return;
  rest = FirstOf(rest, count);
  if (Type() == TermType::kAnsiBbs || Type() == TermType::kVt200) {
    SendCsi("@");
    OutChar(c);
    RewriteLocally(rest, count);
    return;
  }
  OutChar(c);
  OutBuf(rest);
  CursorLeft(count);
}

void Output::HLine(int count) {
  if (Silent() || count <= 0) return;
  const std::uint8_t h = terminal_.Charset == kCharsetIbm ? kBoxHorizontal : '-';
  if (Type() != TermType::kAvatar0) {
    OutRepeat(count, h);
    return;
  }
  EchoRepeat(count, h);
  for (int left = count; left > 0; left -= 255) {
    const std::uint8_t seq[] = {kAvatarRepeat, h, ByteOf(std::min(left, 255))};
    SendRawBytes(seq);
  }
}

void Output::Bell() {
  if (Silent()) return;
  if (line_ != nullptr) {
    static constexpr std::uint8_t kBel = 0x07;
    SendRawBytes(std::span(&kBel, 1));
    return;
  }
  if (console_ != nullptr) console_->Sound(700, std::chrono::milliseconds(110));
}

}  // namespace kvix::terminal
