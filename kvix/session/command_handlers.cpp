// kvix/session/command_handlers.cpp
#include "kvix/session/command_handlers.h"

#include "kvix/parser/command_listing.h"
#include "kvix/parser/command_table.h"
#include "kvix/reading/conference_lists.h"
#include "kvix/reading/conference_navigation.h"
#include "kvix/session/session_commands.h"

namespace kvix::session {

void InstallCommandHandlers() {
  struct Binding {
    const char* matchName;
    parser::CommandHandler handler;
  };
  static constexpr Binding kBindings[] = {
      {"g\x86", reading::GoToConfCommand},
      {"n\x84sta m\x94te", reading::NextConfCommand},
      {"var", reading::WhereAmICommand},
      {"lista m\x94ten", reading::ListConfsCommand},
      {"lista lokala", reading::ListConfsCommand},
      {"lista echom\x94ten", reading::ListConfsCommand},
      {"lista nyheter", reading::ListNewsCommand},
      {"lista kommandon", parser::ListCommandsCommand},
      {"meny", parser::MenuCommand},
      {"lista anv\x84ndare", ListUsersCommand},
      {"lista flaggor", ListFlagsCommand},
      {"sedan sist", ListLastCommand},
      {"lista senast", ListLastCommand},
      {"lista privilegier", ListPrivilegesCommand},
      {"lista systemflaggor", ListSysFlagsCommand},
      {"version", VersionCommand},
      {"tiden", TimeCommand},
      {"logga", LogoutCommand},
      {"sluta", LogoutCommand},
      {"b\x94rja", LogoutCommand},
      {"shutdown", LogoutCommand},
  };
  for (const Binding& b : kBindings) parser::SetHandler(b.matchName, b.handler);
}

}  // namespace kvix::session
