// hook/hook_config_writer.cpp: the text of a new board's "HOOK.CFG" and
// writing it only where no such file exists in any case of its name.
#include "hook/hook_config_writer.h"

#include <span>

#include "hook/hook_config.h"
#include "platform/file/file_system.h"
#include "platform/file/stream.h"

namespace hook {

// No setting line carries a trailing comment: a ";" after a value would keep
// the blanks before it as part of the value.
std::string DefaultHookConfigText() {
  return "; HOOK.CFG: settings of the call front end.\n"
         "; Lines are Key=Value or Key:Value, no blank before the separator;\n"
         "; a line starting with ; is a comment.\n"
         ";\n"
         "; Port 1 is the line driver's telnet port: a virtual Hayes modem that\n"
         "; rings while a caller waits and answers ATA with CONNECT 38400.\n"
         "Port=1\n"
         "Baudrate=38400\n"
         "Locked=N\n"
         "Handshake=N\n"
         "ModemInit=ATZ^M\n"
         "OK=OK\n"
         "RING=RING\n"
         "AnswerStr=ATA^M\n"
         "CONNECT=CONNECT\n"
         "NO CARRIER=NO CARRIER\n"
         "ERROR=ERROR\n"
         "Timeout=300\n"
         ";\n"
         "; Sent to every caller after CONNECT, through OUTTAB.DAT:\n"
         ";Banner=TXT\\BANNER.TXT\n"
         "; Blank the console after this many idle seconds:\n"
         ";ScreenSaver=600\n"
         ";\n"
         "; A real modem on a serial port (in lined.cfg: port1.kind = serial,\n"
         "; port1.device = /dev/ttyS0, port1.speed = 38400) would rather use:\n"
         ";Locked=Y\n"
         ";Handshake=Y\n"
         ";ModemInit=~ATZ^M~AT&C1&D2S0=0^M\n"
         ";ModemDelay=1\n"
         ";MakeBusyStr=ATH1^M\n";
}

bool WriteDefaultHookConfig(const std::filesystem::path& dir) {
  const auto target = dir / kHookConfigName;
  if (platform::FindFileIgnoringCase(target)) return true;
  const auto beside = dir / "HOOK.$$$";
  const std::string text = DefaultHookConfigText();
  {
    auto out = platform::Stream::Open(beside, "wb");
    if (!out) return false;
    const bool written = out->Write(std::as_bytes(std::span(text))) == text.size() && out->Close();
    if (!written) {
      platform::RemoveFile(beside);
      return false;
    }
  }
  return platform::RenameFile(beside, target);
}

}  // namespace hook
