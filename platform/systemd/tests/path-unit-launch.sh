#!/usr/bin/env bash
# A launch event written to the spool starts BTZephrel through its path unit:
# the event lands in the folder the path unit watches, and the command of the
# service the path unit starts, run as the service manager would run it (its
# own environment only), takes the event and handles it. The device here lacks
# accessory pairing, so handling it ends the daemon with status 1 at once.
# usage: path-unit-launch.sh BUILD_DIR KIPCTL
set -euo pipefail
build="$(realpath -m -- "$1")" kipctl="$2"
render="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/render-units"
work="$(mktemp -d -t vorn-path-unit.XXXXXX)"
trap 'rm -rf "$work"' EXIT
root="$work/root" units="$work/units"
mkdir -p "$root/system/Library/Preferences"
"$render" --user --root "$root" --unit-dir "$units" --build "$build" >/dev/null
failed=0
fail() { echo "FAIL: $*"; failed=1; }

watched="$(sed -n 's/^DirectoryNotEmpty=//p' "$units/BTZephrel.path")"
service="$(sed -n 's/^Unit=//p' "$units/BTZephrel.path")"
exec_start="$(sed -n 's/^ExecStart=//p' "$units/$service")"
read -r -a command <<<"$exec_start"
mapfile -t environment < <(sed -n 's/^Environment=//p' "$units/$service")
[[ -n "$watched" && "$service" == BTZephrel.service && -n "$exec_start" ]] || fail "path unit or service incomplete"

cat >"$root/system/Library/Preferences/com.quorvin.devicecapabilities.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>AccessoryBluetoothPairing</key><false/></dict></plist>
PLIST

[[ -z "$(ls -A "$watched" 2>/dev/null)" ]] || fail "the spool is not empty before the event"
"$kipctl" --root "$root" event com.quorvin.notifyd.matching Notification=com.quorvin.qap.BTPairingLaunch >/dev/null
[[ -n "$(ls -A "$watched" 2>/dev/null)" ]] || fail "the event did not land in the folder the path unit watches ($watched)"

status=0
env -i PATH=/usr/bin:/bin VORN_LOG_JOURNAL=0 "${environment[@]}" timeout 20 "${command[@]}" >"$work/out" 2>"$work/err" || status=$?
[[ "$status" == 1 ]] || fail "BTZephrel ended with status $status, not 1"
grep -q "Ignoring request to pair unsupported device" "$work/err" || fail "the launch event was not handled: $(cat "$work/err")"
[[ -z "$(ls -A "$watched")" ]] || fail "the event is still waiting: the path unit would start the daemon again"
exit "$failed"
