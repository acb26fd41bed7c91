// kvix/text/std_message.h: the numbered standard messages (codes 0-15).
// Shown as "<text>.\n", in the error colour (slot 3) when asked, after which
// the normal colour (slot 0) is selected again. A code outside the table
// shows the table's own "Invalid errormsg, contact Sysop".
#pragma once

#include <string_view>

namespace kvix::text {

inline constexpr int kStdMessageCount = 16;

std::string_view StdMessageText(int code);

// Shows the message through the terminal output.
void StdMessage(int code, bool errorColour);

}  // namespace kvix::text
