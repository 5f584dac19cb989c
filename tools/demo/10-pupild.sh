#!/usr/bin/env bash
# pupild on a fresh root: a local client holding the access entitlement is
# answered, one without it is refused, and SIGTERM ends the daemon with 15.
set -euo pipefail
: "${VORN_BUILD:?}" "${VORN_ROOT:?}"
daemon="$VORN_BUILD/Student/pupild/pupild"
client="$VORN_BUILD/tools/pupild-request/pupild-request"
client_path="$(readlink -f "$client")"
socket="$VORN_ROOT/run/com.quorvin.pupild"
log="$VORN_ROOT/pupild.log"

grant() {  # grant <entitlement plist fragment>
  mkdir -p "$VORN_ROOT/system/entitlements"
  cat > "$VORN_ROOT/system/entitlements/demo.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>$client_path</key><dict>$1</dict></dict></plist>
PLIST
}

"$daemon" --root "$VORN_ROOT" 2> "$log" &
pid=$!
trap 'kill -KILL "$pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do [[ -S "$socket" ]] && break; sleep 0.05; done
[[ -S "$socket" ]] || { echo "pupild did not start"; cat "$log"; exit 1; }
echo "pupild $pid listening on $socket"

echo "-- a local client holding com.quorvin.pupild-access:"
grant '<key>com.quorvin.pupild-access</key><true/>'
"$client" --root "$VORN_ROOT"

echo "-- a local client without it:"
grant '<key>com.quorvin.pupild.configuration</key><false/>'
"$client" --root "$VORN_ROOT" || echo "(refused, status $?)"

echo "-- SIGTERM:"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
trap - EXIT
echo "pupild exited with status $status"
grep -E "SIGTERM received|Denying connection|TASK SESSION OPERATION FINISHED" "$log" | sed 's/^/  log: /'
[[ "$status" == 15 ]]
