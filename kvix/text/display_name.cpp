// kvix/text/display_name.cpp: user and conference names as the session
// user's flags show them, from the name source installed at start-up; no
// shown name is longer than kDisplayNameCut.
#include "kvix/text/display_name.h"

#include <utility>

#include "kvix/board/session_view.h"
#include "platform/console/cp437_literal.h"

namespace kvix::text {

using namespace platform::cp437_literals;

namespace {

constexpr std::string_view kDeleted = "(Raderad)";
constexpr std::uint16_t kLastUser = 512;

NameSource& Source() {
  // Never destroyed: the exit handler, registered during start-up, still
  // logs the user off after the destructors of statics made later have run.
  static NameSource& source = *new NameSource();
  return source;
}

std::string Entry(std::uint16_t number) {
  const NameSource& source = Source();
  return source ? source(number) : std::string();
}

std::string Finish(std::string text, std::size_t maximum) {
  text = ShortenName(text, maximum);
  if (text.size() > kDisplayNameCut) text.resize(kDisplayNameCut);
  return text;
}

std::string WithNumber(std::string text, std::uint16_t number) {
  return text + " #" + std::to_string(number);
}

}  // namespace

void InstallNameSource(NameSource source) { Source() = std::move(source); }

std::string ShortenName(std::string_view text, std::size_t maximum) {
  if (maximum == 0 || text.size() <= maximum) return std::string(text);
  const std::size_t firstBlank = text.find(' ', 1);
  const std::size_t second =
      firstBlank == std::string_view::npos ? firstBlank : text.find_first_not_of(' ', firstBlank);
  if (second == std::string_view::npos) return std::string(text.substr(0, maximum));
  // Initial, blank, and the rest: the whole stays within the maximum even
  // when the maximum leaves no room for the rest.
  const std::size_t room = maximum > 2 ? maximum - 2 : 0;
  std::string out;
  out += text[0];
  out += ' ';
  out += text.substr(second, room);
  if (out.size() > maximum) out.resize(maximum);
  return out;
}

std::string NameOf(std::uint16_t user, std::size_t maximum, bool numbered,
                   std::string_view fallback) {
  std::string name(fallback);
  if (user != 0) {
    name = Entry(user);
    if (name.empty()) {
      name = kDeleted;
      user = 0;  // a free number is never shown with a number
    }
  }
  name = Finish(std::move(name), maximum);
  if (numbered && user != 0 && board::CurrentView().showUserNumbers) return WithNumber(name, user);
  return name;
}

std::string ConfNameOf(std::uint16_t viewer, std::uint16_t conference, std::size_t maximum,
                       bool numbered) {
  std::string name;
  if (conference == 0) {
    name = kDeleted;
  } else if (conference == viewer) {
    name = "Brevlådan"_cp437;
  } else if (conference <= kLastUser) {
    name = "Brev för "_cp437 + Entry(conference);
  } else {
    name = Entry(conference);
    if (name.empty()) name = kDeleted;
  }
  name = Finish(std::move(name), maximum);
  if (numbered && board::CurrentView().showConfNumbers) return WithNumber(name, conference);
  return name;
}

}  // namespace kvix::text
