#!/usr/bin/env bash
# pupild on a fresh root with an embedded managed class (one instructor whose
# certificate the demo creates): the instructor tool announces the class on
# loopback, the student's daemon joins it and answers the teacher's requests
# (one only the device itself may make is refused); a local client with the access entitlement is
# answered and one without it refused; SIGTERM ends pupild with status 15.
set -euo pipefail
: "${VORN_BUILD:?}" "${VORN_ROOT:?}"
daemon="$VORN_BUILD/Student/pupild/pupild"
client="$VORN_BUILD/tools/pupild-request/pupild-request"
instructor="$VORN_BUILD/tools/orvelle-instructor/orvelle-instructor"
socket="$VORN_ROOT/run/com.quorvin.pupild"
log="$VORN_ROOT/pupild.log"
organization="E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
course="$organization:002A"
port=$((40000 + RANDOM % 20000))
prefs="$VORN_ROOT/system/Library/Preferences"
mkdir -p "$prefs" "$VORN_ROOT/system/entitlements"

# Beacons stay on loopback.
cat > "$prefs/com.quorvin.OrvelleKit.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>ClassSessionBeaconAddress</key><string>127.0.0.1</string>
  <key>ClassSessionBeaconPort</key><integer>$port</integer>
  <key>ClassSessionBeaconInterval</key><real>0.2</real>
</dict></plist>
PLIST

echo "-- the instructor's identity (kept in the root's keychain):"
"$instructor" --root "$VORN_ROOT" --name "Ms Smith" --course "$course" --accept-any-student \
  --export-certificate "$VORN_ROOT/teacher.pem" --wait 0.1 | head -1 || true

# The managed class: the student and Ms Smith in course 42, her certificate as the anchor.
certificate="$(cat "$VORN_ROOT/teacher.pem")"
cat > "$VORN_ROOT/system/Library/PupildStandInConfiguration.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>Supervised</key><true/>
  <key>AnchorCertificates</key><array><string>$certificate</string></array>
  <key>Profile</key><dict>
    <key>kOVKEDUOrganizationUUIDKey</key><string>$organization</string>
    <key>kOVKEDUSingleUserIdentifierKey</key><string>student1</string>
    <key>kOVKEDUUsersKey</key><array>
      <dict><key>kOVKEDUUserIdentifierKey</key><string>student1</string><key>kOVKEDUUserNameKey</key><string>Ada Student</string></dict>
      <dict><key>kOVKEDUUserIdentifierKey</key><string>Ms Smith</string><key>kOVKEDUUserNameKey</key><string>Ms Smith</string></dict>
    </array>
    <key>kOVKEDUGroupsKey</key><array>
      <dict>
        <key>kOVKEDUGroupNameKey</key><string>Physics 4B</string>
        <key>kOVKEDUGroupBeaconIDKey</key><integer>42</integer>
        <key>kOVKEDUGroupLeaderIdentifiersKey</key><array><string>Ms Smith</string></array>
        <key>kOVKEDUGroupMemberIdentifiersKey</key><array><string>student1</string></array>
      </dict>
    </array>
  </dict>
</dict></plist>
PLIST

# The demo shows some of the daemon's info lines.
VORN_LOG_LEVEL=info "$daemon" --root "$VORN_ROOT" 2> "$log" &
pid=$!
trap 'kill -KILL "$pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do [[ -S "$socket" ]] && break; sleep 0.05; done
[[ -S "$socket" ]] || { echo "pupild did not start"; cat "$log"; exit 1; }
echo "-- pupild $pid listening on $socket"
echo "-- the effective configuration of the embedded profile (the stored profile and the last re-evaluation):"
ls "$VORN_ROOT/system/Library/StudentConfiguration.plist" | sed 's/^/  profile: /'
grep "Student configuration did change" "$log" | tail -1 | tr '<' '\n' | grep "identifier =" | sed 's/^PUPControlGroupEnrollmentRecord: 0x[0-9a-f]* { identifier = //; s/, tombstoned.*//; s/^/  record: /'

echo "-- Ms Smith's class session; the student's daemon joins and answers:"
"$instructor" --root "$VORN_ROOT" --name "Ms Smith" --course "$course" --accept-any-student --wait 15 \
  'OVKEmptyRequest' 'OVKFetchConfigurationTypeRequest' || echo "(instructor status $?)"

grant() {
  cat > "$VORN_ROOT/system/entitlements/demo.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>$(readlink -f "$client")</key><dict>$1</dict></dict></plist>
PLIST
}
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
grep -E "Starting session browser|REMOTE CONNECTED|Refusing|Denying connection|SIGTERM received" "$log" | sed 's/^/  log: /' | cut -c1-220
[[ "$status" == 15 ]]
