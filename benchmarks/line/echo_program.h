// benchmarks/line/echo_program.h: the programs behind lined in the line
// benchmarks: every byte the caller sends goes back to him, written whole.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

#include "platform/line/fossil_port.h"
#include "platform/time/wait.h"

namespace bench {

// Writes all of `bytes` to the port, waiting while it is full.
inline void WriteAll(platform::FossilPort& port, std::span<const std::byte> bytes) {
  while (!bytes.empty()) {
    bytes = bytes.subspan(port.WriteBlock(bytes));
    if (!bytes.empty()) port.WaitWritable(platform::Deadline::After(1000));
  }
}

// Answers the first call on port 1 of the driver in `dir` and echoes it
// until the line goes.
inline int EchoThroughLine(const std::filesystem::path& dir) {
  auto port = platform::FossilPort::Initialise(dir, 1, nullptr);
  if (!port) return 1;
  const std::string autoAnswer = "ATE0S0=1\r";
  port->WriteBlock(std::as_bytes(std::span(autoAnswer)));
  std::array<std::byte, 65536> buffer;
  for (;;) {
    if (!port->WaitInput(platform::Deadline::Never())) return 0;
    const std::size_t n = port->ReadBlock(buffer);
    WriteAll(*port, std::span<const std::byte>(buffer.data(), n));
  }
}

}  // namespace bench
