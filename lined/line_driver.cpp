// lined/line_driver.cpp: start-up, the loop, and the orderly stop.
#include "lined/line_driver.h"

#include <iostream>
#include <memory>
#include <vector>

#include "lined/driver_log.h"
#include "lined/serial_port.h"
#include "lined/ssh_port_maker.h"
#include "lined/telnet_port.h"
#include "platform/line/driver_process.h"
#include "platform/line/line_config.h"
#include "platform/line/line_wire.h"
#include "platform/line/socket.h"

namespace lined {
namespace {

struct Ports {
  std::vector<std::unique_ptr<DriverPort>> ports;
  std::vector<std::filesystem::path> sockets;
  ~Ports() {
    ports.clear();
    std::error_code ec;
    for (const auto& path : sockets) std::filesystem::remove(path, ec);
  }
};

std::unique_ptr<DriverPort> MakePort(int number, const platform::LinePortConfig& config,
                                     const std::filesystem::path& dir, platform::Descriptor programListener,
                                     DriverLog& log) {
  const std::string name = "port " + std::to_string(number);
  if (config.kind == platform::LineKind::kTelnet || config.kind == platform::LineKind::kSsh) {
    const bool ssh = config.kind == platform::LineKind::kSsh;
    std::string why;
    auto tcp = platform::ListenTcp(config.listenHost, config.listenPort, &why);
    if (!tcp) {
      log.Write(name + ": cannot listen on " + config.listenHost + ":" + std::to_string(config.listenPort) + ": " + why);
      return nullptr;
    }
    const std::string where = config.listenHost + ":" + std::to_string(platform::LocalPort(tcp->Get()));
    if (!ssh) {
      log.Write(name + ": telnet on " + where);
      return std::make_unique<TelnetPort>(number, config, std::move(*tcp), std::move(programListener), log);
    }
    auto port = MakeSshPort(number, config, dir, std::move(*tcp), std::move(programListener), log, &why);
    log.Write(name + (port ? ": ssh on " + where : ": not opened: " + why));
    return port;
  }
  std::string why;
  auto device = platform::SerialDevice::Open(config.device, config.speed, &why);
  if (!device) log.Write(name + ": " + why + " (tried again when a program opens the port)");
  else log.Write(name + ": serial on " + config.device);
  return std::make_unique<SerialPort>(number, config, std::move(device), std::move(programListener), log);
}

bool OpenPorts(const std::filesystem::path& dir, const platform::LineConfig& config, DriverLog& log, Ports& out) {
  for (const auto& [number, port] : config.ports) {
    if (port.kind == platform::LineKind::kStdio) continue;  // the programs serve it themselves
    const auto path = dir / platform::line_wire::SocketName(number);
    std::string why;
    auto listener = platform::ListenUnix(path, &why);
    if (!listener) {
      log.Write("port " + std::to_string(number) + ": " + why);
      continue;
    }
    out.sockets.push_back(path);
    if (auto p = MakePort(number, port, dir, std::move(*listener), log)) out.ports.push_back(std::move(p));
  }
  return !out.ports.empty();
}

// How often the driver looks whether its system directory still exists.
constexpr std::uint64_t kDirectoryCheckMs = 2000;

void Loop(Ports& ports, int signals, const platform::DirectoryHandle& systemDir, DriverLog& log) {
  WaitSet set;
  platform::Deadline dirCheck = platform::Deadline::After(kDirectoryCheckMs);
  for (;;) {
    if (dirCheck.Expired()) {
      // A deleted system directory (a scratch store thrown away) takes the
      // sockets with it: no program can attach again, and a driver left
      // behind would only hold the TCP port or the device.
      if (systemDir.Removed()) {
        log.Write("system directory removed; stopping");
        return;
      }
      dirCheck = platform::Deadline::After(kDirectoryCheckMs);
    }
    set.Clear();
    const std::size_t iSignal = set.Add(signals, true, false);
    platform::Deadline next = dirCheck;
    for (auto& port : ports.ports) {
      port->AddWaits(set);
      next = platform::Deadline::Earliest(next, port->NextTimer());
    }
    platform::WaitFor(set.Entries(), next);
    if (set.Readable(iSignal)) {
      const int signal = platform::ReadSignal(signals);
      if (signal != 0) {
        log.Write("stopping on signal " + std::to_string(signal));
        return;
      }
    }
    for (auto& port : ports.ports) {
      port->Handle(set);
      if (port->NextTimer().Expired()) port->OnTimer();
    }
  }
}

}  // namespace

int RunDriver(const DriverOptions& options) {
  const auto& dir = options.systemDir;
  long running = 0;
  auto pidFile = platform::DriverPidFile::Acquire(dir / "lined.pid", &running);
  if (!pidFile) {
    if (running > 0) {
      std::cerr << "lined: already running (pid " << running << ")\n";
      return kExitAlreadyRunning;
    }
    std::cerr << "lined: cannot write " << (dir / "lined.pid").string() << "\n";
    return kExitFailed;
  }
  if (!options.foreground) {
    platform::Detach();
    pidFile->WritePid();
  }
  const platform::Descriptor signals = platform::TerminationSignals();
  // Until it is running, also on the error output: why a start failed is
  // then there for the script or the sysop who started it.
  DriverLog log(dir / "lined.log", true);
  const platform::LineConfig config = platform::ReadLineConfig(dir);
  for (const std::string& problem : config.problems) log.Write(problem);
  // A line not understood is a port the sysop meant differently: started
  // without it, a typing error in a kind or an address would leave a port
  // on the defaults, listening where nobody asked.
  if (!config.problems.empty()) {
    log.Write(std::string(platform::kLineConfigName) + " has mistakes; not started");
    platform::DetachDone(false);
    return kExitFailed;
  }
  Ports ports;
  if (!OpenPorts(dir, config, log, ports)) {
    log.Write("no port could be opened; not started");
    platform::DetachDone(false);
    return kExitFailed;
  }
  log.Write("started, pid " + std::to_string(platform::ProcessId()));
  if (!options.foreground) log.StopStderr();
  platform::DetachDone(true);
  const platform::DirectoryHandle systemDir(dir);
  Loop(ports, signals.Get(), systemDir, log);
  log.Write("stopped");
  return kExitOk;
}

}  // namespace lined
