// kvix/board/session_view.cpp: the process's one SessionView.
#include "kvix/board/session_view.h"

namespace kvix::board {

SessionView& CurrentView() {
  // Never destroyed: the exit handler, registered during start-up, still
  // logs the user off after the destructors of statics made later have run.
  static SessionView& view = *new SessionView();
  return view;
}

}  // namespace kvix::board
