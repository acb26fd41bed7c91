#!/bin/sh
# "./bbs start" builds quietly: with a stand-in operator loop, the second
# start on a built tree prints nothing but what the loop prints; a lock left
# by a crash is removed before the loop starts; and with a
# stand-in cmake on PATH, a build with work says so in one line and lets
# only the compiler's words through, and a failed build starts nothing.
#   bbs_start_test.sh SOURCE_DIR BUILD_DIR
set -u
source_dir="$1"
build_dir="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KVIX="$work/board"
mkdir -p "$KVIX/dat" "$work/bin"
: >"$KVIX/dat/system.dat"   # a store exists: start creates none
cat >"$work/loop" <<'LOOP'
#!/bin/sh
echo "the loop runs"
LOOP
chmod +x "$work/loop"
export BBS_OPERATOR_LOOP="$work/loop"

fail() {
  echo "$1; ./bbs start printed:"; cat "$work/out"
  exit 1
}

# The real build directory, built by now: the first start may still have
# something to do, the second has nothing.
BBS_BUILD_DIR="$build_dir" "$source_dir/bbs" start >/dev/null 2>&1
BBS_BUILD_DIR="$build_dir" "$source_dir/bbs" start >"$work/out" 2>&1 || fail "the start failed"
[ "$(cat "$work/out")" = "the loop runs" ] || fail "a built tree printed more than the loop"

# A KVIX.LCK left by a crash (no program holds it) is gone before the loop
# runs, and the start says so; "dirty.lck" stays for the board's repair.
: >"$KVIX/KVIX.LCK"
: >"$KVIX/dirty.lck"
BBS_BUILD_DIR="$build_dir" "$source_dir/bbs" start >"$work/out" 2>&1 || fail "the start failed"
[ -f "$KVIX/KVIX.LCK" ] && fail "the crash's KVIX.LCK was left for the loop"
[ -f "$KVIX/dirty.lck" ] || fail "dirty.lck was removed before the repair"
grep -qF "kvixsetup: removed KVIX.LCK" "$work/out" || fail "the removal was not said"
rm -f "$KVIX/dirty.lck"

# A stand-in cmake that prints a build's progress and then $work/said.
fake_build="$work/build"
mkdir -p "$fake_build"
: >"$fake_build/CMakeCache.txt"
cat >"$work/bin/cmake" <<STUB
#!/bin/sh
echo "[  2%] Built target platform_time"
echo "Consolidate compiler generated dependencies of target kvix"
echo "[ 40%] Building CXX object kvix/CMakeFiles/kvix.dir/login.cpp.o"
cat "$work/said"
echo "[100%] Linking CXX executable bin/kvix"
echo "gmake[1]: Leaving directory '/x'"
exit \$(cat "$work/code")
STUB
chmod +x "$work/bin/cmake"

# said, exit code of the build, what start must print (in order), what it must not
check() {
  printf '%s' "$1" >"$work/said"
  echo "$2" >"$work/code"
  PATH="$work/bin:$PATH" BBS_BUILD_DIR="$fake_build" "$source_dir/bbs" start >"$work/out" 2>&1
  rc=$?
  [ "$(cat "$work/out")" = "$3" ] || fail "case '$1' (code $2)"
  if [ "$2" -eq 0 ]; then [ $rc -eq 0 ] || fail "a good build did not start"; else [ $rc -ne 0 ] || fail "a failed build started"; fi
}
check "" 0 "building the board in $fake_build ...
the loop runs"
check "login.cpp:3:1: error: expected ';'
" 2 "building the board in $fake_build ...
login.cpp:3:1: error: expected ';'
./bbs: the build failed; nothing was started"
exit 0
