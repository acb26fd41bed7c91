#!/bin/sh
# tools/operator_loop.sh: the operator loop that runs the board, one call at a
# time. It is the sysop's start-up batch file, written as a shell script so it
# can be read and changed: copy it, edit it, and point ./bbs at your copy with
# BBS_OPERATOR_LOOP=/path/to/script.
#
#   operator_loop.sh          run the loop in the foreground (needs $KVIX)
#   operator_loop.sh --stop   end a running loop and the line driver it started
#
# The programs talk to this script only through exit codes and DADOZ.BAT:
#   hook  0 the sysop pressed ESC/Ctrl-C/Alt-X    -> the loop ends
#         1 configuration or modem trouble         -> wait, then try again
#         2 F1 at the console: local login         -> kvix on the console
#           (or, with DADOZ.BAT written, a CONNECT of unknown speed)
#         3..21 a caller at a speed                -> kvix -p<port> -b<speed>
#   kvix  0 "Shutdown" -> the loop ends; 2 the call is over; 3 the store was
#         repaired -> kvix runs again at once; 4 failed login; 16 fatal error;
#         33 store busy or broken (maintenance?) -> wait, then try again;
#         38 KVIX.LCK is there -> "kvixsetup unlock" once (it removes a lock
#         no live program holds: one left by a crash), then kvix again;
#         other 32..38 need the sysop -> the loop ends.
# After every session: "toss" when the inbound directory holds mail, and
# "toss SCAN" when texts were written during the call. A toss refused for a
# KVIX.LCK left by a crash gets the same one unlock and one more try.
# The daily maintenance: with BBS_MAINT_AT=HH:MM (default: none, off) the
# loop runs "kvixsetup maint" once a day, between calls, before the first
# hook it starts at or after that time; "maint.last" in the system directory
# holds the day of the last run.
# The line driver: when "lined" will not start, the loop shows the lines
# lined.log got for that start and ends with code 1 (a mistake in lined.cfg
# or a port in use is not mended by trying again). When it stops while the
# loop runs (hook then cannot open the line), its last words are shown and
# it is started once more; stopping again before a call was served ends the
# loop the same way.
set -u

: "${KVIX:?KVIX must name the system directory}"
PIDFILE="$KVIX/operator_loop.pid"
HOOK_ARG="1zcJ"    # third character "c": hook waits for the banner to drain
RETRY_SECONDS=30
MAINT_AT="${BBS_MAINT_AT:-}"

say() { printf '%s %s\n' "$(date '+%H:%M:%S')" "$*"; }

running_pid() {
  [ -f "$PIDFILE" ] || return 1
  pid=$(cat "$PIDFILE" 2>/dev/null)
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && { echo "$pid"; return 0; }
  return 1
}

if [ "${1:-}" = "--stop" ]; then
  if pid=$(running_pid); then
    # The loop and whichever program runs now, so a session ends through its
    # own exit path and saves what it holds. The loop alone would not do: the
    # shell runs its trap only once the program in the foreground has ended.
    # The whole process group only when the loop leads it; otherwise the
    # group is the caller's (a script or a terminal that started the loop).
    # ("kill -TERM -- -N" is not understood by every sh: no "--" here.)
    pgid=$(ps -o pgid= -p "$pid" | tr -d ' ')
    if [ "$pgid" = "$pid" ]; then
      kill -TERM "-$pgid" 2>/dev/null || kill -TERM "$pid"
    else
      kill -TERM "$pid" $(ps -o pid= --ppid "$pid") 2>/dev/null
    fi
    i=0
    while [ -f "$PIDFILE" ] && kill -0 "$pid" 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
    if [ -f "$PIDFILE" ] && kill -0 "$pid" 2>/dev/null; then
      # Its line driver stays: stopping it now would cut off a session that
      # is still saving.
      say "The board (pid $pid) has not stopped yet; try again." >&2
      exit 1
    fi
    say "The board has stopped."
  else
    say "No board is running in $KVIX."
  fi
  lined --stop -d "$KVIX" >/dev/null 2>&1 || true
  exit 0
fi

if pid=$(running_pid); then
  say "A board already runs in $KVIX (pid $pid)." >&2
  exit 1
fi
cd "$KVIX" || exit 1
echo $$ >"$PIDFILE"

LINED_LOG="$KVIX/lined.log"

lined_log_size() { if [ -f "$LINED_LOG" ]; then wc -c <"$LINED_LOG"; else echo 0; fi; }

# Lines of lined.log, without their dates, indented under the loop's words.
without_dates() { sed 's/^[0-9-]* [0-9:]* /  /'; }

# Starts lined; when it does not come up, shows what it logged for this very
# start (its older lines are history) and fails.
started_lined=0
start_lined() {
  from=$(lined_log_size)
  # Its reasons are shown below from lined.log, without their prefix.
  if lined -d "$KVIX" 2>/dev/null; then
    started_lined=1
    return 0
  fi
  say "The line driver did not start. It says, in $LINED_LOG:" >&2
  tail -c +"$((from + 1))" "$LINED_LOG" 2>/dev/null | without_dates >&2
  return 1
}

if ! lined --status -d "$KVIX" >/dev/null 2>&1; then
  if ! start_lined; then
    rm -f "$PIDFILE"
    say "The board has not started." >&2
    exit 1
  fi
fi

# lined has stopped under the loop: its last words, then one more start.
# Until a call has been served again, a second stop ends the loop.
lined_restarted=0
restart_lined() {
  say "The line driver has stopped. The last lines of $LINED_LOG:" >&2
  tail -n 3 "$LINED_LOG" 2>/dev/null | without_dates >&2
  if [ $lined_restarted -eq 1 ]; then
    say "It stopped again before a call was served; the board ends." >&2
    return 1
  fi
  lined_restarted=1
  say "Starting the line driver again." >&2
  start_lined
}

stopping=0
exit_code=0
finish() {
  rm -f "$PIDFILE"
  [ $started_lined -eq 1 ] && lined --stop -d "$KVIX" >/dev/null 2>&1
  exit $exit_code
}
trap 'stopping=1' INT TERM HUP

# A directory setting of the store, DOS style ("C:\fido\in\") made a path.
store_dir() {
  value=$(kvixsetup show "$KVIX" 2>/dev/null | sed -n "s/^$1 = //p" | tr '\\' '/' | sed 's/^[A-Za-z]://')
  case "$value" in
    "") echo "$KVIX" ;;
    /*) echo "$value" ;;
    *) echo "$KVIX/$value" ;;
  esac
}

texts_size() { wc -c <"$KVIX/dat/msghdr.dat" 2>/dev/null || echo 0; }

has_mail() { [ -d "$1" ] && [ -n "$(ls -A "$1" 2>/dev/null)" ]; }

# kvixsetup unlock, its words shown under the loop's; fails when it refused
# (a live program holds the lock: nothing to mend here).
unlock_store() {
  say "KVIX.LCK was left behind: unlocking the store."
  words=$(kvixsetup unlock "$KVIX" 2>&1)
  status=$?
  printf '%s\n' "$words" | sed 's/^/  /'
  return $status
}

run_toss() {
  toss "$@" && return 0
  [ -f "$KVIX/KVIX.LCK" ] || return 1
  unlock_store || return 1
  toss "$@"
}

after_session() {
  inbound=$(store_dir dir.inbound)
  if has_mail "$inbound"; then
    say "Mail has arrived: tossing."
    run_toss TOSS
  fi
  if [ "$(texts_size)" != "$1" ]; then
    say "Texts were written: scanning for export."
    run_toss SCAN
  fi
}

# Once a day, at the set time or at the first moment between calls after it.
# A refused or failed run is not tried again until the next day: its reason
# is on the screen, and the board goes on as before.
maint_if_due() {
  [ -n "$MAINT_AT" ] || return 0
  at=$(echo "$MAINT_AT" | tr -d :)
  case "$at" in [01][0-9][0-5][0-9] | 2[0-3][0-5][0-9]) ;; *) say "BBS_MAINT_AT=$MAINT_AT is not HH:MM; no maintenance."; MAINT_AT=""; return 0 ;; esac
  today=$(date +%Y-%m-%d)
  [ "$(date +%H%M)" -lt "$at" ] && return 0
  [ "$(cat "$KVIX/maint.last" 2>/dev/null)" = "$today" ] && return 0
  echo "$today" >"$KVIX/maint.last"
  say "Daily maintenance of the store."
  kvixsetup maint "$KVIX" || say "The maintenance run did not finish; the board goes on."
}

# Runs one session of kvix with the given options, again after a repair,
# and once more after unlocking a lock left by a crash.
session() {
  unlocked=0
  while :; do
    kvix "$@"
    rc=$?
    if [ $rc -eq 38 ] && [ $unlocked -eq 0 ]; then
      unlocked=1
      unlock_store || return $rc
      continue
    fi
    [ $rc -ne 3 ] && return $rc
    say "The store was repaired; starting the board again."
  done
}

failures=0
while [ $stopping -eq 0 ]; do
  maint_if_due
  [ $stopping -eq 1 ] && break
  rm -f DADOZ.BAT
  hook "$HOOK_ARG"
  rc=$?
  [ $stopping -eq 1 ] && break
  before=$(texts_size)
  case $rc in
    0)
      say "The sysop ended the board at the console."
      break
      ;;
    1)
      if ! lined --status -d "$KVIX" >/dev/null 2>&1; then
        restart_lined && continue
        exit_code=1
        break
      fi
      failures=$((failures + 1))
      say "hook could not wait for calls (attempt $failures); trying again in $RETRY_SECONDS s."
      sleep $RETRY_SECONDS
      continue
      ;;
    2)
      if [ -f DADOZ.BAT ]; then
        # A CONNECT whose speed hook did not know: a caller all the same.
        set -- $(cat DADOZ.BAT)
        session "-p$3" "-b38400"
      else
        session
      fi
      ;;
    *)
      if [ $rc -ge 3 ] && [ $rc -le 21 ] && [ -f DADOZ.BAT ]; then
        # "EXEBBS <speed> <port> <number>"
        set -- $(cat DADOZ.BAT)
        session "-p$3" "-b$2"
      else
        say "hook ended with the unknown code $rc."
        break
      fi
      ;;
  esac
  krc=$?
  failures=0
  lined_restarted=0
  case $krc in
    0) say "Shutdown from the board."; after_session "$before"; break ;;
    2 | 4) ;;
    16) say "The board ended with a fatal error; see the log." ;;
    33) say "The store is busy or broken (maint.lck?); waiting $RETRY_SECONDS s."; sleep $RETRY_SECONDS ;;
    32 | 34 | 35 | 36 | 37 | 38) say "The board refused to start (code $krc)."; break ;;
    *) say "The board ended with code $krc." ;;
  esac
  after_session "$before"
done
finish
