// tools/password_prompt.cpp: reading a new password from the terminal, typed
// twice without echo, or from the first line of standard input. Every copy of
// what was typed is zeroed however the function leaves.
#include "tools/password_prompt.h"

#include <cstdio>
#include <string_view>

#include "platform/console/input_line.h"
#include "tools/password_setting.h"

namespace tools {
namespace {

// Longer than any valid password, so that a password that is too long is
// seen as such and not cut to a valid one.
constexpr std::size_t kInputLimit = 64;

void Prompt(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

// An owned copy that is zeroed however the function leaves.
struct SecretBuffer {
  ~SecretBuffer() { WipeSecret(text); }
  std::string text;
};

// The board takes passwords in lower case, so "Hemlig" and "hemlig" are one.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

std::optional<std::string> ReadNewPassword(std::string& password) {
  if (!platform::InputIsTerminal()) {
    if (platform::ReadInputLine(password, kInputLimit, false) != platform::InputLine::kRead)
      return "no password on standard input";
    return std::nullopt;
  }
  Prompt("New password: ");
  if (platform::ReadInputLine(password, kInputLimit, true) != platform::InputLine::kRead) {
    WipeSecret(password);
    return "no password was typed";
  }
  SecretBuffer again;
  Prompt("The same again: ");
  const bool same =
      platform::ReadInputLine(again.text, kInputLimit, true) == platform::InputLine::kRead &&
      SameIgnoringCase(again.text, password);
  if (same) return std::nullopt;
  WipeSecret(password);
  return "the two passwords differ";
}

}  // namespace tools
