// platform/line/line_config.cpp: reading and writing "lined.cfg".
// A line that is not understood is reported with its line number; the
// default file is written only where none exists.
#include "platform/line/line_config.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

namespace platform {
namespace {

// The active port1 lines repeat the defaults of LinePortConfig, so a board with this file and one
// with no file get the same port 1. Change both together.
constexpr const char* kDefaultText =
    "# lined.cfg: the ports of the line driver lined.\n"
    "# portN.kind is telnet, ssh, serial or stdio. A telnet port is a virtual Hayes\n"
    "# modem behind a TCP listener; an ssh port is the same modem behind an SSH\n"
    "# server (portN.host_key, made by kvixsetup init); a serial port is a device\n"
    "# with a real modem; a stdio port makes the programs use their own standard\n"
    "# input and output.\n"
    "port1.kind = telnet\n"
    "port1.listen = 127.0.0.1:2323\n"
    "port1.connect_speed = 38400\n"
    "port1.ring_interval = 3\n"
    "port1.ring_timeout = 60\n"
    "#port2.kind = serial\n"
    "#port2.device = /dev/ttyS0\n"
    "#port2.speed = 38400\n"
    "#port3.kind = ssh\n"
    "#port3.listen = 0.0.0.0:2222\n"
    "#port3.host_key = ssh_host_ed25519_key\n";

// The carriage return is stripped at the end only, which lets files with CR LF line ends parse.
// The result is a view into the argument and lives no longer than its text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

template <typename T>
bool ParseNumber(std::string_view s, T* out) {
  T value{};
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The whole text must be a number that fits T: an empty string, "23x", or 70000 for a 16-bit
  // port all fail, and *out is then left as it was.
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  *out = value;
  return true;
}

std::string Unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out.push_back(s[i]);
      continue;
    }
    switch (s[++i]) {
      case 'r': out.push_back('\r'); break;
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      // Any other escaped character stands for itself, which is also how a doubled backslash
      // becomes one.
      default: out.push_back(s[i]); break;
    }
  }
  return out;
}

// "127.0.0.1:2323" or "[::1]:2323"
bool ParseListen(std::string_view s, LinePortConfig* port) {
  // The last colon divides address and port, since an IPv6 address has colons of its own:
  // "[::1]:2323" splits into "[::1]" and 2323, and the brackets then come off.
  const auto colon = s.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view host = s.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  std::uint16_t number = 0;
  if (host.empty() || !ParseNumber(s.substr(colon + 1), &number)) return false;
  // Host and port are stored together once both have been accepted, so a refused value changes
  // neither.
  port->listenHost = std::string(host);
  port->listenPort = number;
  return true;
}

// False means an unknown key or a value that was not accepted; the caller turns it into a problem
// entry and goes on.
bool ApplySetting(std::string_view name, std::string_view value, LinePortConfig* port) {
  if (name == "kind") {
    if (value == "telnet") port->kind = LineKind::kTelnet;
    else if (value == "ssh") port->kind = LineKind::kSsh;
    else if (value == "serial") port->kind = LineKind::kSerial;
    else if (value == "stdio") port->kind = LineKind::kStdio;
    else return false;
    return true;
  }
  if (name == "listen") return ParseListen(value, port);
  if (name == "connect_speed") return ParseNumber(value, &port->connectSpeed);
  if (name == "ring_interval") return ParseNumber(value, &port->ringInterval) && port->ringInterval > 0;
  if (name == "ring_timeout") return ParseNumber(value, &port->ringTimeout);
  // The comma yields true after the assignment: any text is accepted, an empty one included.
  if (name == "busy_text") return port->busyText = Unescape(value), true;
  if (name == "host_key") {
    if (value.empty()) return false;  // names no file; the default stays
    port->hostKey = std::string(value);
    return true;
  }
  if (name == "ssh_user") return port->sshUser = std::string(value), true;
  if (name == "device") return port->device = std::string(value), !value.empty();
  if (name == "speed") return ParseNumber(value, &port->speed);
  return false;
}

}  // namespace

// A bad line adds to `problems` and parsing goes on with the next. When a key is repeated for a
// port, the later accepted value wins.
LineConfig ParseLineConfig(std::string_view text) {
  LineConfig config;
  std::size_t lineNumber = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    // On a last line without a newline `end` is npos, and substr then takes all that remains.
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank lines and comments are skipped, so that the number reported matches the
    // one an editor shows.
    ++lineNumber;
    if (line.empty() || line.front() == '#') continue;
    const auto problem = [&](const char* what) {
      config.problems.push_back(std::string(kLineConfigName) + ":" + std::to_string(lineNumber) + ": " + what +
                                ": " + std::string(line));
    };
    // The first '=' divides the line, so a value may contain more of them.
    const auto eq = line.find('=');
    const std::string_view key = Trim(line.substr(0, eq));
    if (eq == std::string_view::npos || key.substr(0, 4) != "port") {
      problem("not a port setting");
      continue;
    }
    const auto dot = key.find('.');
    int number = 0;
    // The key is known to begin with "port", so the dot is at 4 or later and dot - 4 cannot go
    // below zero. In "port12.kind" it is at 6, giving the two digits "12"; "port.kind" gives an
    // empty number and is refused.
    if (dot == std::string_view::npos || !ParseNumber(key.substr(4, dot - 4), &number) || number < 1 ||
        number > 99) {
      problem("port number must be 1 to 99");
      continue;
    }
    // The first line naming a port creates it with the defaults, even if its setting is then
    // refused: "port5.kind = modem" alone leaves port 5 as telnet.
    LinePortConfig& port = config.ports[number];
    if (!ApplySetting(key.substr(dot + 1), Trim(line.substr(eq + 1)), &port)) problem("unknown key or bad value");
  }
  return config;
}

LineConfig ReadLineConfig(const std::filesystem::path& systemDir) {
  std::ifstream in(systemDir / kLineConfigName, std::ios::binary);
  // Only a file that cannot be opened brings in the default port; one that is empty or all
  // comments gives no ports.
  if (!in) {
    LineConfig config;
    config.ports[1] = LinePortConfig{};
    return config;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseLineConfig(text.str());
}

bool WriteDefaultLineConfig(const std::filesystem::path& systemDir) {
  const auto path = systemDir / kLineConfigName;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return true;
  // The text goes to a neighbouring file that is renamed into place, so a reader of "lined.cfg"
  // does not meet a half-written one. A leftover from a failed attempt is truncated by the next.
  const auto temporary = systemDir / (std::string(kLineConfigName) + ".new");
  {
    // The inner block closes the stream before the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << kDefaultText;
    if (!out.flush()) return false;
  }
  std::filesystem::rename(temporary, path, ec);
  return !ec;
}

}  // namespace platform
