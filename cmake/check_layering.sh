#!/bin/sh
# Only platform/ may include the operating system's headers; everything above
# it speaks of lines, consoles and files.
root="$1"
bad=$(cd "$root" && grep -rnE '#include *<(unistd\.h|termios\.h|poll\.h|fcntl\.h|sys/[^>]*|netinet/[^>]*|arpa/[^>]*|pty\.h|signal\.h|dirent\.h)>' \
  --include='*.h' --include='*.cpp' common kvix toss hook tools lined benchmarks 2>/dev/null)
if [ -n "$bad" ]; then
  echo "system headers outside platform/:"
  echo "$bad"
  exit 1
fi
exit 0
