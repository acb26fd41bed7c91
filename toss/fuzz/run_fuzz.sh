#!/bin/sh
# Builds the packet reader's fuzzer with clang and runs it for a bounded
# time. Exit 77 (skipped) when clang or libFuzzer is not available.
# usage: run_fuzz.sh <source root> <build dir> [seconds]
set -u
src="$1"; build="$2"; seconds="${3:-20}"
command -v clang++ >/dev/null 2>&1 || { echo "clang++ not found: fuzzing skipped"; exit 77; }
cmake -S "$src/toss/fuzz" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
  >/dev/null || { echo "fuzzer configuration failed: skipped"; exit 77; }
cmake --build "$build" -j 4 >/dev/null || exit 1
mkdir -p "$build/corpus"
# Seeds: the first byte picks the reader (0 packet, 1 stored message, 2 bundle).
# A well-formed type 2+ packet with one echomail message.
printf '\000\310\000\144\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\002\000\311\000\311\000\172\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\001\000\000\001\000\002\000\002\000\000\000\000\000\000\000\000\000\002\000\310\000\144\000\311\000\311\000\000\000\000\00001 Jan 24  12:00:00\000All\000Sven\000Subj\000AREA:SWE.TEST\r\001MSGID: 2:201/200 1\r\001REPLY: 2:201/100 2\r\001INTL 2:201/100 2:31000/5\rHej\r * Origin: x (2:201/200)\rSEEN-BY: 201/200 300\r\001PATH: 201/200\r\000\000\000' \
  > "$build/corpus/seed.pkt"
# A stored message for a local user, asking for a receipt, with kludges.
{ printf '\001Anna Andersson'; head -c 22 /dev/zero; printf 'sysop'; head -c 31 /dev/zero; printf 'Hej'; \
  head -c 69 /dev/zero; printf '01 Jan 24  12:00:00'; head -c 3 /dev/zero; printf '\144\000\310\000\000\000\311\000\311\000'; \
  head -c 10 /dev/zero; printf '\001\020\000\000\001INTL 2:201/100 2:201/200\r\001FLAGS RRQ\rText\r'; } > "$build/corpus/seed.msg"
# A zip bundle's first bytes.
printf '\002PK\003\004\024\000\000\000' > "$build/corpus/seed.zip"
# libFuzzer reports a crash with 77 by default, which ctest would take for "skipped".
exec "$build/packet_reader_fuzz" -error_exitcode=1 -max_total_time="$seconds" -rss_limit_mb=512 -timeout=10 \
  -max_len=65536 "$build/corpus"
