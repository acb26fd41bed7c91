// kvix/board/session_view.h: the session user's display preferences.
//
// Names, conference names and dates read according to the flags of the user
// who is logged in, whatever user or conference is being named. Login copies
// the three flags here from the user's `UserFlags`; before a login and after
// a logoff they are all off.
#pragma once

#include <cstdint>

namespace kvix::board {

struct SessionView {
  std::uint16_t userNumber = 0;   // 0 while nobody is logged in
  bool showUserNumbers = false;   // "Användarnummer (efter namn)"
  bool showConfNumbers = false;   // "Mötesnummer (efter möte)"
  bool isoDates = false;          // "(Visa datum i) ISO(-format)"
};

// The one instance of the process.
SessionView& CurrentView();

}  // namespace kvix::board
