#!/bin/sh
# The operator loop with stand-in programs on PATH: each records how it was
# called and answers with the next exit code from its script, so the test
# sees the loop's decisions, not the programs'.
set -u
loop="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin="$work/bin"
export KVIX="$work/board"
mkdir -p "$bin" "$KVIX/dat" "$KVIX/inbound"
: >"$KVIX/dat/msghdr.dat"
calls="$work/calls"

# stand_in NAME: answers with the codes listed in $work/NAME.codes, in turn.
stand_in() {
  cat >"$bin/$1" <<STUB
#!/bin/sh
echo "$1 \$*" >>"$calls"
codes="$work/$1.codes"
[ -f "\$codes" ] || exit 0
code=\$(head -n 1 "\$codes")
sed -i 1d "\$codes"
[ -f "$work/$1.\$code.do" ] && . "$work/$1.\$code.do"
exit \${code:-0}
STUB
  chmod +x "$bin/$1"
}
for p in hook kvix toss lined; do stand_in $p; done
# kvixsetup shows the settings unrecorded; its other commands are recorded
# and answer like the stand-ins.
cat >"$bin/kvixsetup" <<STUB
#!/bin/sh
if [ "\$1" = show ]; then echo 'dir.inbound = inbound\\'; exit 0; fi
echo "kvixsetup \$*" >>"$calls"
codes="$work/kvixsetup.codes"
[ -f "\$codes" ] || exit 0
code=\$(head -n 1 "\$codes")
sed -i 1d "\$codes"
[ -f "$work/kvixsetup.\$code.do" ] && . "$work/kvixsetup.\$code.do"
exit \${code:-0}
STUB
chmod +x "$bin/kvixsetup"
export PATH="$bin:$PATH"

# lined --status fails once (so the loop starts it), then the rest succeed.
printf '1\n0\n0\n0\n' >"$work/lined.codes"
# A caller at 38400, then F1 for a local login, then the sysop ends it.
printf '21\n2\n' >"$work/hook.codes"
echo 'printf "EXEBBS 38400 1 1954" >DADOZ.BAT' >"$work/hook.21.do"
# The call is repaired first (3), then runs and writes a text; the local
# session ends the board with Shutdown (0) after mail arrived.
printf '3\n2\n0\n' >"$work/kvix.codes"
echo 'printf x >>"$KVIX/dat/msghdr.dat"' >"$work/kvix.2.do"
echo ': >"$KVIX/inbound/0000ABCD.PKT"' >"$work/kvix.0.do"

# fail WHAT: the loop's calls, its output and exit code, then the test fails.
fail() {
  echo "$1; exit code $rc; calls were:"; cat "$calls"
  echo "--- output:"; cat "$work/out"
  exit 1
}

"$loop" >"$work/out" 2>&1
rc=$?

expected="lined --status -d $KVIX
lined -d $KVIX
hook 1zcJ
kvix -p1 -b38400
kvix -p1 -b38400
toss SCAN
hook 1zcJ
kvix 
toss TOSS
lined --stop -d $KVIX"
if [ $rc -ne 0 ] || [ "$(cat "$calls")" != "$expected" ]; then
  echo "exit code $rc; calls were:"; cat "$calls"
  echo "--- expected:"; echo "$expected"
  echo "--- output:"; cat "$work/out"
  exit 1
fi
[ -f "$KVIX/operator_loop.pid" ] && { echo "pid file left behind"; exit 1; }

# run_loop: a fresh record of calls and a fresh run of the loop.
run_loop() {
  : >"$calls"
  "$loop" >"$work/out" 2>&1
  rc=$?
}
said() { grep -qF -- "$1" "$work/out"; }

# lined cannot start: its own words for this start are shown, not those of
# an earlier run, and the loop ends at once with 1; hook never runs.
rm -f "$work"/*.do "$work"/*.codes
printf '%s\n' "2026-12-24 10:00:00 an earlier run's line" >"$KVIX/lined.log"
printf '1\n1\n' >"$work/lined.codes"
cat >"$work/lined.1.do" <<'DO'
[ "$1" = "-d" ] && printf '%s\n' \
  "2026-12-24 19:40:01 port 1: cannot listen on 127.0.0.1:2323: bind: Address already in use" \
  "2026-12-24 19:40:01 no port could be opened; not started" >>"$KVIX/lined.log"
DO
run_loop
[ $rc -eq 1 ] || fail "lined did not start, yet the loop did not end with 1"
[ "$(cat "$calls")" = "lined --status -d $KVIX
lined -d $KVIX" ] || fail "the loop went on without its line driver"
said "  port 1: cannot listen on 127.0.0.1:2323: bind: Address already in use" || fail "lined's reason not shown"
said "no port could be opened; not started" || fail "lined's last word not shown"
said "an earlier run" && fail "an earlier run's log shown as the reason"
[ -f "$KVIX/operator_loop.pid" ] && fail "pid file left behind"

# lined stops under the loop (hook then cannot open the line): its last
# words are shown and it is started again; stopping again before a call was
# served ends the loop with 1, and the loop stops the driver it started.
rm -f "$work"/*.do "$work"/*.codes
printf '1\n0\n1\n0\n1\n0\n' >"$work/lined.codes"
printf '1\n1\n' >"$work/hook.codes"
echo 'printf "%s\n" "2026-12-24 19:41:00 stopping on signal 15" >>"$KVIX/lined.log"' >"$work/hook.1.do"
run_loop
[ $rc -eq 1 ] || fail "lined stopped twice in a row, yet the loop did not end with 1"
[ "$(cat "$calls")" = "lined --status -d $KVIX
lined -d $KVIX
hook 1zcJ
lined --status -d $KVIX
lined -d $KVIX
hook 1zcJ
lined --status -d $KVIX
lined --stop -d $KVIX" ] || fail "lined not started exactly once more"
said "  stopping on signal 15" || fail "why lined stopped is not shown"
said "Starting the line driver again." || fail "the restart is not told"
said "It stopped again" || fail "the end is not explained"

# kvix finds a KVIX.LCK (38): the loop unlocks once and starts it again,
# which repairs (3) and serves the call; toss, refused the same way after
# the call, is unlocked and run again. When the unlock refuses (a live
# program holds the lock), the board's refusal ends the loop.
rm -f "$work"/*.do "$work"/*.codes "$KVIX"/inbound/*
printf '0\n' >"$work/lined.codes"
printf '21\n0\n' >"$work/hook.codes"
echo 'printf "EXEBBS 38400 1 1954" >DADOZ.BAT' >"$work/hook.21.do"
printf '38\n3\n2\n' >"$work/kvix.codes"
echo 'printf x >>"$KVIX/dat/msghdr.dat"; : >"$KVIX/KVIX.LCK"' >"$work/kvix.2.do"
printf '1\n0\n' >"$work/toss.codes"
printf '0\n0\n' >"$work/kvixsetup.codes"
echo 'echo "kvixsetup: removed KVIX.LCK, left by a run that was killed or crashed"; rm -f "$KVIX/KVIX.LCK"' \
  >"$work/kvixsetup.0.do"
run_loop
rm -f "$KVIX/KVIX.LCK"
[ $rc -eq 0 ] || fail "the loop did not end when the sysop ended it"
[ "$(cat "$calls")" = "lined --status -d $KVIX
hook 1zcJ
kvix -p1 -b38400
kvixsetup unlock $KVIX
kvix -p1 -b38400
kvix -p1 -b38400
toss SCAN
kvixsetup unlock $KVIX
toss SCAN
hook 1zcJ" ] || fail "a left-over lock was not unlocked once before the board and the tosser ran again"
said "  kvixsetup: removed KVIX.LCK" || fail "what the unlock removed is not shown"

rm -f "$work"/*.do "$work"/*.codes
printf '0\n' >"$work/lined.codes"
printf '21\n' >"$work/hook.codes"
echo 'printf "EXEBBS 38400 1 1954" >DADOZ.BAT' >"$work/hook.21.do"
printf '38\n38\n' >"$work/kvix.codes"
printf '1\n' >"$work/kvixsetup.codes"
echo 'echo "kvixsetup: KVIX.LCK is held by kvix (pid 4242), which still runs on this store; nothing was removed" >&2' \
  >"$work/kvixsetup.1.do"
run_loop
[ "$(cat "$calls")" = "lined --status -d $KVIX
hook 1zcJ
kvix -p1 -b38400
kvixsetup unlock $KVIX" ] || fail "a lock held by a live program was not left to it"
said "  kvixsetup: KVIX.LCK is held by kvix (pid 4242)" || fail "who holds the lock is not shown"
said "The board refused to start (code 38)." || fail "the refusal is not told"
exit 0
