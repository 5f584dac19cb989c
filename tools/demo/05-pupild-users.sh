#!/usr/bin/env bash
# Users and messaging on a fresh root, the device at the login window: the
# login service (lobbyd) with a stand-in login window (lobbyctl window) that
# fails its first two calls; pupild assigns a new student (three calls, the
# password "<private>"); a local client listens for messages and hears the
# teacher's account (orvelle-instructor --qmx-send), while a sender from a
# forged address is refused; the last login dates are asked.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/waits.bash"
: "${VORN_BUILD:?}" "${VORN_ROOT:?}"
daemon="$VORN_BUILD/Student/pupild/pupild"
client="$VORN_BUILD/tools/pupild-request/pupild-request"
instructor="$VORN_BUILD/tools/orvelle-instructor/orvelle-instructor"
lobbyd="$VORN_BUILD/platform/hosts/lobbyd/lobbyd"
lobbyctl="$VORN_BUILD/tools/lobbyctl/lobbyctl"
export VORN_USER=student
mkdir -p "$VORN_ROOT/system/entitlements" "$VORN_ROOT/system/Library/OrvelleKit" "$VORN_ROOT/system/Library/UserManagement"
pids=()
trap 'for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done' EXIT

cat > "$VORN_ROOT/system/entitlements/demo.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>$(readlink -f "$client")</key><dict><key>com.quorvin.pupild-access</key><true/></dict>
  <key>$(readlink -f "$daemon")</key><dict><key>com.quorvin.lobbyd.client</key><true/></dict>
  <key>$(readlink -f "$lobbyd")</key><dict><key>com.quorvin.lobbyd.service</key><true/></dict>
  <key>$(readlink -f "$lobbyctl")</key><dict><key>com.quorvin.lobbyd.Doorvey.entitlement</key><true/></dict>
</dict></plist>
PLIST
# Whoever sets up the device binds the messaging accounts to their addresses.
cat > "$VORN_ROOT/system/Library/OrvelleKit/QMXAccounts.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>student-device</key><array><string>ada@school.example</string></array>
  <key>teacher-1</key><array><string>smith@school.example</string></array>
</dict></plist>
PLIST
# The shared device's users: the login window's own user is current.
cat > "$VORN_ROOT/system/Library/UserManagement/State.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>Users</key><array>
    <dict><key>uid</key><integer>400</integer><key>name</key><string>loginwindow</string><key>isLoginUser</key><true/></dict>
    <dict><key>uid</key><integer>501</integer><key>name</key><string>ada</string>
      <key>lastLoginDate</key><date>2026-12-01T08:00:00Z</date></dict>
  </array>
  <key>CurrentUser</key><integer>400</integer>
</dict></plist>
PLIST

wait_socket() { wait_until_listening "$VORN_ROOT/run/$1" "${pids[-1]}" || { echo "no $1"; return 1; }; }
"$lobbyd" --root "$VORN_ROOT" 2> "$VORN_ROOT/lobbyd.log" & pids+=($!)
wait_socket com.quorvin.lobbyd.doorvey
"$lobbyctl" --root "$VORN_ROOT" window --fail 2 > "$VORN_ROOT/window.out" 2>&1 & pids+=($!)
for _ in $(seq 1 100); do grep -q checkedIn "$VORN_ROOT/window.out" && break; sleep 0.05; done
"$daemon" --root "$VORN_ROOT" 2> "$VORN_ROOT/pupild.log" & pids+=($!)
wait_socket com.quorvin.pupild
sleep 0.3

request() { echo "\$ pupild-request $1"; "$client" --root "$VORN_ROOT" "$@" | sed 's/^/  /' | cut -c1-300; }
echo "-- the teacher assigns a new student at the login window (the window fails twice):"
request RKMAssignUserRequest '{"userIdentifier": "s9", "displayName": "Sam New", "quorvinID": "sam@school.example", "password": "hunter2"}'
echo "-- what the login window was asked:"
sed 's/^/  /' "$VORN_ROOT/window.out"
echo "-- last login dates:"
request OVKFetchLastLoginDateRequest '{"quorvinIDs": ["ada", "sam"]}'

echo "-- a local client listens for messages; the teacher's account sends one, a forger tries:"
"$client" --root "$VORN_ROOT" --stay --timeout 6 OVKListenForQMXMessagesRequest > "$VORN_ROOT/listen.out" 2>&1 & listener=$!
pids+=($listener)
sleep 0.5
"$instructor" --root "$VORN_ROOT" --qmx-account smith@school.example --qmx-address impostor \
  --qmx-send student-device '{"Text": "forged"}' | sed 's/^/  forger: /' || true
"$instructor" --root "$VORN_ROOT" --qmx-account smith@school.example --qmx-send student-device '{"Text": "Open page 12"}' \
  | sed 's/^/  teacher: /'
sleep 0.5
kill -TERM "$listener" 2>/dev/null || true
wait "$listener" 2>/dev/null || true
sed 's/^/  listener: /' "$VORN_ROOT/listen.out" | cut -c1-300
if grep -q hunter2 "$VORN_ROOT"/*.log "$VORN_ROOT/window.out"; then echo "the password leaked"; exit 1; fi
echo "-- done"
