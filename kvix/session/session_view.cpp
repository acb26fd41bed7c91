// kvix/session/session_view.cpp: the process's one SessionView.
#include "kvix/session/session_view.h"

namespace kvix::session {

SessionView& CurrentView() {
  static SessionView view;
  return view;
}

}  // namespace kvix::session
