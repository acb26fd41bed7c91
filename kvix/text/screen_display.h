// kvix/text/screen_display.h: the text screens of the login and of a new
// user's registration ("LOGO", "WELCOME", "NEWMEMB" ...), and the plain
// display of the news file.
//
// A screen is "TXT/<name>.ANS" for a user with colours or attributes and the
// "IBM" set when that file exists, else "TXT/<name>.ASC", found whatever the
// case of the names. The full screen language (values, questions, branches)
// belongs to the screen module, which installs itself with
// InstallScreenDisplay; until then screens are shown plainly: text, ANSI
// sequences and line ends, other control codes dropped, ^Z ends the screen.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace kvix::text {

// 0 when shown, -1 when no file exists. With `reportMissing` a missing screen
// is noted on the local console only: "Can not find TXT\<name>.ASC".
using ScreenDisplay = std::function<int(std::string_view name, bool reportMissing)>;
void InstallScreenDisplay(ScreenDisplay display);

int ShowSessionScreen(std::string_view name, bool reportMissing);

// The file of screen `name` for the session user's terminal, or nullopt.
std::optional<std::filesystem::path> FindScreenFile(std::string_view name);

// The file as it is through the paged output (the news file): carriage
// returns dropped, up to its end, a ^Z or an abort. False, after "File '%s'
// not found.", when it cannot be opened.
bool ShowPlainText(const std::filesystem::path& file);

}  // namespace kvix::text
