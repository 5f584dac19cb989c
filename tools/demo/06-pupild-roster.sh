#!/usr/bin/env bash
# The school roster on a fresh root: the school-management service's part is
# played by orvelle-profile --roster (the roster file with the student's
# identity for its one course, whose teacher has a messaging account but no
# certificate yet); the roster student's account is bound to the daemon's
# address. The settings pane's view lists the course (type 2). An instructor
# under another account announces the course: the daemon asks the course's
# teacher account for its certificate, finds nobody there and refuses the
# session. Then the course's teacher announces with --qmx-account: the daemon
# fetches its certificate over the simulated messaging service, stores it in
# the roster file, tries again and is served; the credential dump shows the new
# fingerprint and no key.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/waits.bash"
. "$(dirname "$0")/lib/beacons.bash"
export VORN_LOG_LEVEL=info   # the demo reads the daemon's info lines
: "${VORN_BUILD:?}" "${VORN_ROOT:?}"
daemon="$VORN_BUILD/Student/pupild/pupild"
client="$VORN_BUILD/tools/pupild-request/pupild-request"
instructor="$VORN_BUILD/tools/orvelle-instructor/orvelle-instructor"
profile="$VORN_BUILD/tools/orvelle-profile/orvelle-profile"
socket="$VORN_ROOT/run/com.quorvin.pupild"
log="$VORN_ROOT/pupild-roster.log"
export VORN_USER=student
course="5D2C4B6A-1E3F-4A5B-8C7D-9E0F1A2B3C4D:0003"
port=$((40000 + RANDOM % 20000))
prefs="$VORN_ROOT/system/Library/Preferences"
mkdir -p "$prefs" "$VORN_ROOT/system/entitlements" "$VORN_ROOT/system/Library/OrvelleKit"

write_loopback_beacon_settings "$prefs" "$port"
cat > "$VORN_ROOT/system/entitlements/demo.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>$(readlink -f "$client")</key><dict><key>com.quorvin.pupild-access</key><true/></dict>
</dict></plist>
PLIST
# Whoever sets up the devices binds the messaging accounts to their addresses.
cat > "$VORN_ROOT/system/Library/OrvelleKit/QMXAccounts.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>student-device</key><array><string>grace@school.example</string></array>
  <key>smith@school.example</key><array><string>smith@school.example</string></array>
  <key>jones@school.example</key><array><string>jones@school.example</string></array>
</dict></plist>
PLIST
cat > "$VORN_ROOT/roster-in.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>User</key><dict><key>Identifier</key><string>s1</string><key>QuorvinID</key><string>grace@school.example</string>
    <key>GivenName</key><string>Grace</string><key>FamilyName</key><string>Hopper</string></dict>
  <key>Courses</key><array><dict>
    <key>Identifier</key><string>$course</string><key>Name</key><string>Chemistry 2</string>
    <key>Mascot</key><integer>4</integer><key>Color</key><integer>2</integer>
    <key>TrustedUsers</key><array><dict><key>Identifier</key><string>t1</string>
      <key>QuorvinID</key><string>smith@school.example</string>
      <key>GivenName</key><string>Mary</string><key>FamilyName</key><string>Smith</string></dict></array>
  </dict></array>
</dict></plist>
PLIST
echo "-- the school's roster, with the student's identity for its course:"
"$profile" --root "$VORN_ROOT" --roster "$VORN_ROOT/roster-in.plist" --out "$VORN_ROOT/system/Library/OrvelleKit/Roster.plist" \
  | sed "s|$VORN_ROOT|\$root|; s/^/  /"

"$daemon" --root "$VORN_ROOT" 2> "$log" &
pid=$!
trap 'kill -KILL "$pid" 2>/dev/null || true' EXIT
wait_until_listening "$socket" "$pid" || { echo "pupild did not start"; cat "$log"; exit 1; }
sleep 0.3

request() { echo "\$ pupild-request $1"; "$client" --root "$VORN_ROOT" "$@" | sed 's/^/  /' | cut -c1-400; }
echo "-- the settings pane's view of the courses:"
request OVKFetchConfigurationTypeRequest
"$client" --root "$VORN_ROOT" OVKFetchCoursesRequest | grep -o '"courseName":"[^"]*"\|"type":[0-9]*' | sed 's/^/  /'

echo "-- Mr Jones (not the course's teacher) announces the course:"
"$instructor" --root "$VORN_ROOT" --name "Mr Jones" --course "$course" --qmx-account jones@school.example --wait 3 \
  | cut -c1-200 | sed 's/^/  jones: /' || true
grep -E "Encountered untrusted|Refresh finished|unreachable|failed:" "$log" | sed 's/^.*\] /  log: /' | cut -c1-220

echo "-- Ms Smith, the course's teacher, announces it with her messaging account:"
"$instructor" --root "$VORN_ROOT" --name "Ms Smith" --course "$course" --qmx-account smith@school.example --wait 15 \
  'RKMFetchDevicePropertiesRequest {"propertyKeys": ["OVKDeviceNameKey"]}' > "$VORN_ROOT/smith.out" || true
cut -c1-200 "$VORN_ROOT/smith.out" | sed 's/^/  smith: /'
grep -q '"event":"done"' "$VORN_ROOT/smith.out" 
grep -E "Ingesting|Refresh finished|REMOTE CONNECTED" "$log" | sed 's/^.*\] /  log: /' | cut -c1-220
echo "-- the credential stores, read from the roster file (no key material):"
dump=$("$client" --root "$VORN_ROOT" OVKDumpRSVCredentialsRequest)
echo "\$ pupild-request OVKDumpRSVCredentialsRequest"
echo "$dump" | sed 's/^/  /' | cut -c1-400
fingerprint=$(grep -o '"fingerprint":"[0-9A-F]*"' -m1 "$VORN_ROOT/smith.out" | cut -d'"' -f4)
grep -q "$fingerprint" <<<"$dump" || { echo "her certificate is not in the roster"; exit 1; }
if grep -qi "PRIVATE KEY" <<<"$dump"; then echo "a key leaked"; exit 1; fi

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
trap - EXIT
[[ "$status" == 15 ]]
grep -q "Refresh finished with outcome: NO" "$log"
grep -q "Refresh finished with outcome: YES" "$log"
echo "-- done"
