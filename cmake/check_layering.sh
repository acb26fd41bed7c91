#!/bin/sh
# The build's layering rules, checked on every source and test file:
#  1. Only platform/ includes the operating system's headers; everything
#     above it speaks of lines, consoles and files.
#  2. Includes point down the order of the layers, never up:
#       kvix/startup > kvix/session > kvix/reading, admin, writing, external,
#       fidonet > kvix/parser > kvix/text > kvix/board > kvix/terminal >
#       common > platform
#     Rooms of one rank may use each other. platform/ includes nothing of the
#     project above it, and common/ nothing of kvix/.
root="$1"
status=0
bad=$(cd "$root" && grep -rnE '#include *<(unistd\.h|termios\.h|poll\.h|fcntl\.h|sys/[^>]*|netinet/[^>]*|arpa/[^>]*|pty\.h|signal\.h|dirent\.h)>' \
  --include='*.h' --include='*.cpp' common kvix toss hook tools lined benchmarks 2>/dev/null)
if [ -n "$bad" ]; then
  echo "system headers outside platform/:"
  echo "$bad"
  status=1
fi

up=$(cd "$root" && grep -rnoE '#include *"[a-z_]+/[a-z_0-9/]+\.h"' --include='*.h' --include='*.cpp' kvix common platform 2>/dev/null |
  awk -F: '
    function rank(path,   n, p) {
      n = split(path, p, "/")
      if (p[1] == "platform") return 1
      if (p[1] == "common") return 2
      if (p[1] != "kvix") return 99
      if (p[2] == "terminal") return 3
      if (p[2] == "board") return 4
      if (p[2] == "text") return 5
      if (p[2] == "parser") return 6
      if (p[2] == "reading" || p[2] == "admin" || p[2] == "writing" || p[2] == "external" || p[2] == "fidonet") return 7
      if (p[2] == "session") return 8
      if (p[2] == "startup") return 9
      return 99
    }
    {
      target = $3
      sub(/^#include *"/, "", target)
      from = rank($1); to = rank(target)
      if (to > from) print $1 ":" $2 ": includes " target
    }')
if [ -n "$up" ]; then
  echo "includes against the order of the layers:"
  echo "$up"
  status=1
fi
exit $status
