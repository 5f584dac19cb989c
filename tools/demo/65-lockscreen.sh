#!/usr/bin/env bash
# The teacher's lock screen: lockscreen-ctl stands in for pupild's lock operation
# and lockscreenhost shows the OrvelleLockScreen plug-in. Each screen is written
# as a PNG into build/default/snapshots/lockscreen/; then the right passcode ends
# a lock, and a lock whose daemon dies takes itself away.
set -euo pipefail
out="$VORN_BUILD/snapshots/lockscreen"
ctl="$VORN_BUILD/tools/lockscreen-ctl/lockscreen-ctl"
host="$VORN_BUILD/bin/lockscreenhost"
work="$VORN_ROOT/demo"
mkdir -p "$out" "$work"
export QT_QPA_PLATFORM=offscreen VORN_LOG_LEVEL=error VORN_LOG_JOURNAL=0
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

# wait_for FILE TEXT: until FILE holds TEXT (at most 10 s).
wait_for() {
  for _ in $(seq 1 100); do
    grep -qF "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "no \"$2\" in $1:" >&2
  cat "$1" >&2
  return 1
}

# lock LABEL [PASSCODE]: the teacher locks the device; sets $ctl_pid.
lock() {
  "$ctl" --root "$VORN_ROOT" show "$@" > "$work/ctl.out" &
  ctl_pid=$!
  pids+=("$ctl_pid")
  wait_for "$work/ctl.out" "showing the lock as pupild"
}

# end_lock: pupild's stand-in ends the lock (SIGTERM dismisses it).
end_lock() {
  kill -TERM "$ctl_pid"
  wait "$ctl_pid" || true
}

# shoot STEPS...: the host runs the steps; each `snap NAME` becomes $out/NAME.png.
shoot() {
  printf '%s\n' "$@" > "$work/steps.script"
  rm -rf "$work/snaps"
  "$host" --root "$VORN_ROOT" --snapshot "$work/snaps" --script "$work/steps.script" > /dev/null
  for f in "$work"/snaps/*.png; do
    name="$(basename "$f")"
    mv "$f" "$out/${name#[0-9][0-9]-}"
  done
}

echo "== the keypad, and the keypad after five wrong passcodes"
lock "Room 4B" 1234
shoot "expect Room 4B" "snap lock-keypad" \
      "type 0000" "type 0000" "type 0000" "type 0000" "type 0000" \
      "expect Try again in 1 minute" "snap lock-keypad-backoff" quit
end_lock

echo "== the lock symbol with the label (no passcode)"
lock "Locked by Ms Smith"
shoot "expect Locked by Ms Smith" "snap lock-symbol" quit
end_lock

echo "== no label: the text for \"Locked\""
lock ""
shoot "expect Locked" "snap lock-default" quit
end_lock

echo "== the student types the teacher's passcode"
lock "Room 4B" 1234
printf '%s\n' "type 1234" "wait 60" > "$work/type.script"
"$host" --root "$VORN_ROOT" --script "$work/type.script" > "$work/host.out" &
host_pid=$!
pids+=("$host_pid")
wait_for "$work/ctl.out" "the lock was dismissed"
wait_for "$work/host.out" "released OrvelleLockScreen"
cat "$work/ctl.out" "$work/host.out"
kill -TERM "$host_pid"
wait "$host_pid" || true

echo "== pupild's stand-in is killed while the lock shows"
"$host" --root "$VORN_ROOT" > "$work/host.out" &
host_pid=$!
pids+=("$host_pid")
wait_for "$work/host.out" "running as"
lock "Room 4B" 1234
wait_for "$work/host.out" "showing OrvelleLockScreen"
kill -KILL "$ctl_pid"
wait "$ctl_pid" 2>/dev/null || true
wait_for "$work/host.out" "released OrvelleLockScreen"
cat "$work/host.out"
kill -TERM "$host_pid"
wait "$host_pid" || true

ls "$out"
