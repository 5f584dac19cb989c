#!/usr/bin/env bash
# System-wide notifications, states and launch events through kipctl.
set -euo pipefail
kipctl="$VORN_BUILD/tools/kipctl/kipctl"
root="$VORN_ROOT"
out="$(mktemp)"
trap 'rm -f "$out"; [[ -n "${watcher:-}" ]] && kill "$watcher" 2>/dev/null || true' EXIT

name=com.quorvin.pupild.configuration.didchange
"$kipctl" --root "$root" watch "$name" --count 1 >"$out" &
watcher=$!
for _ in $(seq 50); do
  [[ -n "$(ls -A "$root/run/notify/names/$name" 2>/dev/null)" ]] && break
  sleep 0.1
done
"$kipctl" --root "$root" post "$name"
for _ in $(seq 50); do
  kill -0 "$watcher" 2>/dev/null || break
  sleep 0.1
done
echo "watcher saw: $(cat "$out")"
unset watcher

"$kipctl" --root "$root" set-state com.quorvin.deckhall.hasBlankedScreen 1
echo "state of com.quorvin.deckhall.hasBlankedScreen: $("$kipctl" --root "$root" get-state com.quorvin.deckhall.hasBlankedScreen)"
"$kipctl" --root "$root" event com.quorvin.notifyd.matching Notification=QAPAppBTPairingLaunchNotification
echo "launch events waiting: $(ls "$root/run/events/com.quorvin.notifyd.matching" | wc -l)"
echo "services: $("$kipctl" --root "$root" list | tr '\n' ' ')"
