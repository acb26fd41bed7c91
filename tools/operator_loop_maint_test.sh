#!/bin/sh
# The operator loop's daily maintenance, with stand-in programs on PATH:
# "kvixsetup maint" runs before hook once a day when BBS_MAINT_AT is set and
# its time has come, never when it is unset or already ran today, and a
# failed run leaves the board going.
set -u
loop="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
export KVIX="$work/board"
mkdir -p "$bin" "$KVIX/dat" "$KVIX/inbound"
: >"$KVIX/dat/msghdr.dat"
calls="$work/calls"

stand_in() {  # NAME CODE-FILE: records its call, answers with the next code
  cat >"$bin/$1" <<STUB
#!/bin/sh
echo "$1 \$*" >>"$calls"
[ "$1 \$1" = "kvixsetup show" ] && echo 'dir.inbound = inbound\\'
codes="$work/$1.codes"
[ -f "\$codes" ] || exit 0
code=\$(head -n 1 "\$codes")
sed -i 1d "\$codes"
exit \${code:-0}
STUB
  chmod +x "$bin/$1"
}
for p in hook kvix toss lined kvixsetup; do stand_in $p; done
# The clock reads 12:00 for the loop's "is it time" question; all else is the real date.
real_date=$(command -v date)
cat >"$bin/date" <<STUB
#!/bin/sh
[ "\$*" = "+%H%M" ] && { echo 1200; exit 0; }
exec "$real_date" "\$@"
STUB
chmod +x "$bin/date"
export PATH="$bin:$PATH"
today=$(date +%Y-%m-%d)

# case NAME MAINT_AT LAST KVIXSETUP-MAINT-CODE EXPECTED-MAINT-RUNS
check() {
  name=$1 at=$2 last=$3 code=$4 want=$5
  : >"$calls"
  rm -f "$KVIX/maint.last"
  [ -n "$last" ] && echo "$last" >"$KVIX/maint.last"
  printf '0\n' >"$work/lined.codes"
  printf '2\n0\n' >"$work/hook.codes"  # a local session, then the sysop ends the board
  printf '2\n' >"$work/kvix.codes"
  printf '%s\n' "$code" >"$work/kvixsetup.codes"
  BBS_MAINT_AT="$at" "$loop" >"$work/out" 2>&1
  rc=$?
  got=$(grep -c "^kvixsetup maint $KVIX\$" "$calls")
  first=$(grep -n "^kvixsetup maint\|^hook" "$calls" | head -n 1 | cut -d: -f2-)
  if [ "$rc" -ne 0 ] || [ "$got" -ne "$want" ] || { [ "$want" -eq 1 ] && [ "$first" != "kvixsetup maint $KVIX" ]; }; then
    echo "$name: exit $rc, $got maintenance run(s), wanted $want; calls were:"; cat "$calls"
    echo "--- output:"; cat "$work/out"
    exit 1
  fi
  if [ "$want" -eq 1 ] && [ "$(cat "$KVIX/maint.last")" != "$today" ]; then
    echo "$name: maint.last does not hold today"; exit 1
  fi
}

check "off by default" "" "" 0 0
check "due: once, before the first hook" "11:59" "" 0 1
check "due at the very minute" "12:00" "" 0 1
check "not yet" "12:01" "" 0 0
check "already ran today" "00:00" "$today" 0 0
check "ran on an earlier day" "00:00" "2000-01-01" 0 1
check "a refused run leaves the board going" "00:00" "" 1 1
check "not HH:MM" "soon" "" 0 0
check "no such hour" "24:00" "" 0 0
echo "ok"
