// kvix/fidonet/iemsi_handshake.cpp: lines read from the caller's line up to
// a carriage return, each checked as a sequence and answered.
#include "kvix/fidonet/iemsi_handshake.h"

#include <cstring>
#include <span>
#include <string>

#include "common/user_store.h"
#include "kvix/board/board_data.h"
#include "kvix/board/board_line.h"
#include "kvix/fidonet/emsi_sequence.h"
#include "kvix/terminal/char_tables.h"
#include "kvix/terminal/process_output.h"
#include "platform/console/cp437_literal.h"
#include "platform/line/fossil_port.h"
#include "platform/time/clock.h"
#include "platform/time/deadline.h"
#include "platform/time/wait.h"

namespace kvix::fidonet {
namespace {

using namespace platform::cp437_literals;

constexpr std::size_t kBufferSize = 2100;
constexpr std::uint32_t kLineSeconds = 20;
constexpr std::uint32_t kHandshakeSeconds = 60;
constexpr int kSendTries = 3;
constexpr int kServerInfoTries = 4;
constexpr int kAcknowledged = 100;  // distinct from every type and failure
constexpr char kLocation[] = "Linux";

void Console(const std::string& text) {
  terminal::ProcessOutput().ReportOnConsole(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The return on each side sets the sequence off from whatever else is on the line; ReadEmsiLine
// skips the empty lines this gives.
void SendLine(const std::string& sequence) {
  const std::string framed = "\r" + sequence + "\r";
  board::BoardLine().WriteBlock(std::as_bytes(std::span(framed.data(), framed.size())));
  board::BoardLine().FlushOutput();
}

// Zeroed before its storage goes back, whatever it held.
struct ReceiveBuffer {
  // Reserved in full at once: growing by push_back would move the text and leave an unwiped copy
  // of the password behind. The readers therefore pass kBufferSize - 1 as their maximum.
  ReceiveBuffer() { text.reserve(kBufferSize); }
  ~ReceiveBuffer() {
    // Stretched to its capacity so that the wipe also reaches what an earlier, longer line left
    // behind the current end. The volatile pointer keeps the compiler from dropping writes to
    // memory about to be freed.
    text.resize(text.capacity());
    volatile char* p = text.data();
    for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  }
  std::string text;
};

// Waits 50 milliseconds at most, so that ReadEmsiLine soon looks at the carrier and its deadline
// again. Without a port or a usable descriptor it is a plain pause.
void WaitForLine(const platform::Deadline& until) {
  platform::FossilPort* port = board::BoardLine().Port();
  const platform::Deadline shortWait = platform::Deadline::After(50);
  if (port != nullptr && !port->HasInput() && port->InputDescriptor() >= 0)
    platform::WaitReadable(port->InputDescriptor(), until.Expired() ? until : shortWait);
  else
    platform::WaitFor({}, shortWait);
}

// Appends to what the buffer already holds, and `seconds` covers the whole line, not the gap
// between two characters.
int ReadEmsiLine(std::string& buffer, std::size_t maximum, std::uint32_t seconds) {
  const platform::Deadline until = platform::Deadline::After(1000ull * seconds);
  bool garbled = false;
  while (!until.Expired()) {
    // A lost carrier is returned as a timeout, which makes IemsiHandshake give up instead of
    // answering with a NAK.
    if (board::BoardLine().CheckCarrier() == 0) return kEmsiTimedOut;
    const int peek = board::BoardLine().PeekChar();
    if (peek == 0) {
      WaitForLine(until);
      continue;
    }
    const std::uint8_t c = board::BoardLine().ReadChar();
    if (c >= 32 && c <= 127) {
      if (buffer.size() >= maximum) return kEmsiNotEmsi;
      buffer.push_back(static_cast<char>(c));
    } else if (c == '\r') {
      if (buffer.empty()) continue;
      if (garbled) return kEmsiNotEmsi;
      return ParseEmsi(buffer, Console);
    } else {
      // clear() alone would leave the characters in memory. `garbled` stays set until the line
      // ends, so a whole sequence behind a stray control byte is still refused.
      std::memset(buffer.data(), 0, buffer.size());
      buffer.clear();
      garbled = true;
    }
  }
  Console("% Timeout\r\n");
  return kEmsiTimedOut;
}

// kAcknowledged, the type replied, or the last failure.
int SendEmsiData(int type, std::string_view data) {
  const std::string sequence = DataSequence(type, data);
  int last = kEmsiTimedOut;
  for (int i = 0; i < kSendTries; ++i) {
    SendLine(sequence);
    ReceiveBuffer reply;
    const int t = ReadEmsiLine(reply.text, kBufferSize - 1, kLineSeconds);
    if (t == kEmsiAck) return kAcknowledged;
    // Another type, a NAK included, goes back to the caller at once; only silence or an unreadable
    // reply makes this loop send again.
    if (t >= 0) return t;
    last = t;
  }
  return last;
}

std::uint8_t Translate(std::uint8_t c) { return terminal::ProcessCharTables().inTable[c]; }

}  // namespace

void SendEmsi(int type) { SendLine(ShortSequence(type)); }

bool IemsiHandshake(IemsiUser& user) {
  const common::User sysop = common::LoadUser(1, common::kRecordOnly, board::Board().system.record.GitCapacity);
  const std::string server =
      ServerInfo(board::Board().system.record.BbsName, kLocation, sysop.record.RealName, platform::NowSeconds());
  ReceiveBuffer buffer;
  // The first line is read in behind these asterisks, so it need only bring "EMSI_ICI" and the
  // rest. `first` spares them from the clearing below; later lines must bring their own.
  buffer.text = "**";
  const platform::Deadline until = platform::Deadline::After(1000ull * kHandshakeSeconds);
  Console("\r\n■ IEMSI Handshake\r\n"_cp437);
  bool first = true;
  while (true) {
    if (!first) {
      std::memset(buffer.text.data(), 0, buffer.text.size());
      buffer.text.clear();
    }
    first = false;
    const int t = ReadEmsiLine(buffer.text, kBufferSize - 1, kLineSeconds);
    if (t == kEmsiTimedOut || t == kEmsiIir) return false;
    // For the data "{a}" the line has 25 characters, and 25 - 14 - 8 leaves 3. An accepted ICI
    // line has at least 22, so the subtraction cannot wrap.
    if (t == kEmsiIci) {
      Console("■ Got user info\r\n"_cp437);
      // The data lies behind "**EMSI_ICI" and the four length digits, before the CRC.
      user = ParseIci(std::string_view(buffer.text).substr(14, buffer.text.size() - 14 - 8), Translate, Console);
      // Each round sends up to kSendTries times, 12 in all. When the rounds are used up, the outer
      // loop goes on reading lines.
      for (int i = 0; i < kServerInfoTries; ++i) {
        Console("■ Sending server info\r\n"_cp437);
        const int r = SendEmsiData(kEmsiIsi, server);
        if (r == kAcknowledged) {
          // A terminal may acknowledge twice; the second ACK is taken here, or it would be left as
          // input for whatever reads the line next.
          ReceiveBuffer ignored;
          ReadEmsiLine(ignored.text, kBufferSize - 1, kLineSeconds);
          return user.complete;
        }
        if (r == kEmsiIir) {
          Console("% IEMSI Aborted\r\n");
          return false;
        }
        Console("\r\nType = " + std::string(r >= 0 ? EmsiTypeName(r) : "none") + "\r\n");
      }
    } else if (t != kEmsiAck && t != kEmsiNak) {
      // Damaged lines, plain text and unexpected types all end here; a stray ACK or NAK gets no
      // answer.
      SendEmsi(kEmsiNak);
    }
    if (until.Expired()) return false;
  }
}

}  // namespace kvix::fidonet
