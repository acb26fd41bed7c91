// platform/line/line_wire.h: what the line driver and its programs say to each other.
//
// A program opens port N by connecting to the message socket "linedN.sock" in
// the system directory. Its first message is kAttach carrying, as a passed
// descriptor, one end of a byte-stream pair: the program's output to the line
// flows over that stream, so a full line pushes back on the program (a block
// write takes fewer bytes) while control messages still get through on the
// message socket. Everything the driver says to the program (input bytes,
// carrier, progress of output) comes as messages on the message socket, in the
// order it happened.
//
// Every message is one type byte followed by its payload; numbers are
// little-endian.
//
// Program -> driver (message socket): every message but the attach carries,
// right after its type, u64 mark: the output bytes the program had written to
// the stream (counted from the attach) when it sent the message. The two
// channels do not keep order between them; the mark restores it, so that no
// output byte written after a message reaches the line before the message has
// acted (a purge of input never takes the reply to a command sent after it).
//   kAttach        (stream descriptor passed; no mark)
//   kDtr           mark, u8 0/1
//   kSpeed         mark, u8 speed code of FOSSIL function 00h
//   kFlow          mark, u8 flow-control bits of FOSSIL function 0Fh
//   kPurgeOutput   mark   discard output not yet sent, up to the mark
//                         (later bytes are kept)
//   kPurgeInput    mark   discard input not yet delivered
//   kBreak         mark, u8 0/1 start or end a BREAK
// Driver -> program: the answer to an attach is the state of the line, the
// caller's details (kCaller, kWindow, kTerminal) first and kHello last, so
// that a program knows the whole state once the hello is in; later changes
// follow as they happen.
//   kHello         u16 1954h, u8 kind, u8 speed code, u8 carrier
//   kRefused       text   why the port cannot be opened
//   kData          bytes  input from the line
//   kCarrier       u8 0/1
//   kSent          u64    output bytes (counted from the attach) that have left the driver
//   kWindow        u16 columns, u16 rows (telnet NAWS)
//   kTerminal      text   terminal type (telnet TTYPE)
//   kCaller        u8 local, text address of the caller
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::line_wire {

inline constexpr std::uint8_t kAttach = 'a';
inline constexpr std::uint8_t kDtr = 'T';
inline constexpr std::uint8_t kSpeed = 'S';
inline constexpr std::uint8_t kFlow = 'F';
inline constexpr std::uint8_t kPurgeOutput = 'O';
inline constexpr std::uint8_t kPurgeInput = 'I';
inline constexpr std::uint8_t kBreak = 'B';

inline constexpr std::uint8_t kHello = 'H';
inline constexpr std::uint8_t kRefused = 'X';
inline constexpr std::uint8_t kData = 'D';
inline constexpr std::uint8_t kCarrier = 'C';
inline constexpr std::uint8_t kSent = 'A';
inline constexpr std::uint8_t kWindow = 'W';
inline constexpr std::uint8_t kTerminal = 'N';
inline constexpr std::uint8_t kCaller = 'R';

inline constexpr std::uint16_t kSignature = 0x1954;
inline constexpr std::uint8_t kKindTelnet = 1;
inline constexpr std::uint8_t kKindSerial = 2;

// Largest payload of one message; input is cut into pieces of this size.
inline constexpr std::size_t kMaxPayload = 65536;
inline constexpr std::size_t kMaxMessage = kMaxPayload + 1;
// A program's control message: type, mark, at most one byte of argument.
inline constexpr std::size_t kMarkOffset = 1;
inline constexpr std::size_t kControlArgOffset = 9;

inline std::string SocketName(int port) { return "lined" + std::to_string(port) + ".sock"; }

}  // namespace platform::line_wire
