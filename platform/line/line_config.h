// platform/line/line_config.h: "lined.cfg", the ports of the line driver.
//
// A plain text file in the system directory, one "key = value" per line;
// blank lines and lines starting with "#" are ignored. Keys:
//   portN.kind           telnet | ssh | serial | stdio     (N = 1..99)
//   portN.listen         telnet, ssh: address:port ("127.0.0.1:2323", "[::1]:2323")
//   portN.connect_speed  telnet: the speed in "CONNECT <speed>" (38400)
//   portN.ring_interval  telnet: seconds between RINGs while a caller waits (3)
//   portN.ring_timeout   telnet: seconds a caller waits unanswered before
//                        being told and closed (60; 0 = forever)
//   portN.busy_text      telnet: text sent to a second caller; \r \n \t \\ escapes
//   portN.host_key       ssh: the server's private key, relative to the
//                        system directory ("ssh_host_ed25519_key")
//   portN.ssh_user       ssh: the one user name let in ("" = any name)
// The connect_speed, ring and busy keys apply to the ssh kind as to telnet.
//   portN.device         serial: the device ("/dev/ttyS0")
//   portN.speed          serial: the speed set at start (38400)
// A stdio port has no driver: a program opening it uses its own standard
// input and output as the line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace platform {

enum class LineKind { kTelnet, kSsh, kSerial, kStdio };

struct LinePortConfig {
  LineKind kind = LineKind::kTelnet;
  std::string listenHost = "127.0.0.1";
  std::uint16_t listenPort = 2323;
  std::uint32_t connectSpeed = 38400;
  std::uint32_t ringInterval = 3;
  std::uint32_t ringTimeout = 60;
  std::string busyText = "\r\nBUSY - the line is in use, please call again later.\r\n";
  std::string hostKey = "ssh_host_ed25519_key";
  std::string sshUser;
  std::string device;
  std::uint32_t speed = 38400;
};

struct LineConfig {
  std::map<int, LinePortConfig> ports;
  std::vector<std::string> problems;  // "lined.cfg:4: ..." for each line not understood
};

inline constexpr const char* kLineConfigName = "lined.cfg";

// Reads "lined.cfg" of the system directory. A missing file gives the
// default port 1 (telnet on 127.0.0.1:2323), so a new board works at once.
LineConfig ReadLineConfig(const std::filesystem::path& systemDir);
LineConfig ParseLineConfig(std::string_view text);

// Writes the default "lined.cfg" (port 1 telnet on 127.0.0.1:2323) unless the
// file exists; false when it cannot be written.
bool WriteDefaultLineConfig(const std::filesystem::path& systemDir);

}  // namespace platform
