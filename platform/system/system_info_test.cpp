// platform/system/system_info_test.cpp: the machine's description against
// what Debian's own tools say about the same machine.
#include "platform/system/system_info.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace platform {
namespace {

std::string FirstLineOf(const char* command) {
  std::string out;
  if (FILE* p = ::popen(command, "r")) {
    char buffer[256];
    if (std::fgets(buffer, sizeof buffer, p)) out = buffer;
    ::pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST(SystemInfoTest, KernelAsUnameTellsItAndSomeFreeMemory) {
  const SystemInfo info = ReadSystemInfo();
  EXPECT_EQ(info.kernelName, FirstLineOf("uname -s"));
  EXPECT_EQ(info.kernelRelease, FirstLineOf("uname -r"));
  EXPECT_FALSE(info.processor.empty());
  EXPECT_GT(info.freeMemoryBytes, 0u);
}

}  // namespace
}  // namespace platform
