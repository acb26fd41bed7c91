// platform/console/locale_charset.cpp: reading the locale's name from the
// environment, and asking whether standard output is a terminal; see
// locale_charset.h.
#include "platform/console/locale_charset.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <string>

namespace platform {

bool LocaleWantsUtf8() {
  const char* name = nullptr;
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') {
      name = value;
      break;
    }
  }
  if (name == nullptr) return false;
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace platform
