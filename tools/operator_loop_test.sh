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
cat >"$bin/kvixsetup" <<'STUB'
#!/bin/sh
echo "dir.inbound = inbound\\"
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
exit 0
