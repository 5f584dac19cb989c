#!/usr/bin/env bash
# pupild on a fresh root with an embedded managed class (one instructor whose
# certificate the demo creates), installed through pupild's configuration
# interface with kipctl, as the login window does: the instructor tool announces the class on
# loopback, the student's daemon joins it and answers the teacher's requests
# (one only the device itself may make is refused), reports the device's properties and pushes a
# lock change to her subscription, opens a URL in its handling app (a managed class: no question to
# the student) and the clock app on the locked device (the home screen first, the clock after the
# unlock), locks the device with the teacher's lock screen (lockscreenhost shows the plug-in; the
# student types its passcode); a local client with the access entitlement is
# answered and one without it refused; SIGTERM ends pupild with status 15.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/waits.bash"
. "$(dirname "$0")/lib/beacons.bash"
: "${VORN_BUILD:?}" "${VORN_ROOT:?}"
daemon="$VORN_BUILD/Student/pupild/pupild"
client="$VORN_BUILD/tools/pupild-request/pupild-request"
instructor="$VORN_BUILD/tools/orvelle-instructor/orvelle-instructor"
profiler="$VORN_BUILD/tools/orvelle-profile/orvelle-profile"
kipctl="$VORN_BUILD/tools/kipctl/kipctl"
alerts="$VORN_BUILD/tools/system-alert-sim/system-alert-sim"
devicestate="$VORN_BUILD/tools/device-state/device-state"
lockhost="$VORN_BUILD/bin/lockscreenhost"
screenshots="$VORN_BUILD/platform/hosts/screenshothost/screenshothost"
socket="$VORN_ROOT/run/com.quorvin.pupild"
log="$VORN_ROOT/pupild.log"
organization="E621E1F8-C36C-495A-93FC-0C247A3E6E5F"
course="$organization:002A"
port=$((40000 + RANDOM % 20000))
prefs="$VORN_ROOT/system/Library/Preferences"
mkdir -p "$prefs" "$VORN_ROOT/system/entitlements"

# Beacons stay on loopback.
write_loopback_beacon_settings "$prefs" "$port"

echo "-- the instructor's identity (kept in the root's keychain):"
"$instructor" --root "$VORN_ROOT" --name "Ms Smith" --course "$course" --accept-any-student \
  --export-certificate "$VORN_ROOT/teacher.pem" --wait 0.1 | head -1 || true

# The managed class: the student and Ms Smith in course 42. Device management's part
# (orvelle-profile): the device is supervised, her certificate goes into the keychain as
# the anchor and the student gets an identity; the profile carries their references.
mkdir -p "$VORN_ROOT/system/Library/ManagedConfiguration"
cat > "$VORN_ROOT/system/Library/ManagedConfiguration/DeviceState.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Supervised</key><true/></dict></plist>
PLIST
cat > "$VORN_ROOT/class.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>kOVKEDUOrganizationUUIDKey</key><string>$organization</string>
  <key>kOVKEDUSingleUserIdentifierKey</key><string>student1</string>
  <key>kOVKEDUUsersKey</key><array>
    <dict><key>kOVKEDUUserIdentifierKey</key><string>student1</string><key>kOVKEDUUserNameKey</key><string>Ada Student</string></dict>
    <dict><key>kOVKEDUUserIdentifierKey</key><string>Ms Smith</string><key>kOVKEDUUserNameKey</key><string>Ms Smith</string></dict>
  </array>
  <key>kOVKEDUGroupsKey</key><array>
    <dict>
      <key>kOVKEDUGroupNameKey</key><string>Physics 4B</string>
      <key>kOVKEDUGroupDescriptionKey</key><string>Waves and optics, room 4</string>
      <key>kOVKEDUGroupBeaconIDKey</key><integer>42</integer>
      <key>kOVKEDUGroupLeaderIdentifiersKey</key><array><string>Ms Smith</string></array>
      <key>kOVKEDUGroupMemberIdentifiersKey</key><array><string>student1</string></array>
    </dict>
  </array>
</dict></plist>
PLIST
"$profiler" --root "$VORN_ROOT" --class "$VORN_ROOT/class.plist" --anchor "$VORN_ROOT/teacher.pem" \
  --out "$VORN_ROOT/profile.plist" | sed 's/^/  /'

grant() {
  cat > "$VORN_ROOT/system/entitlements/demo.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>$(readlink -f "$client")</key><dict>$1</dict>
  <key>$(readlink -f "$kipctl")</key><dict><key>com.quorvin.pupild.configuration</key><true/></dict>
</dict></plist>
PLIST
}
grant '<key>com.quorvin.pupild-access</key><true/>'

# The system alert service the daemon asks the student through (it answers Deny, should it be asked).
cat > "$VORN_ROOT/system/entitlements/alerts.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>$(readlink -f "$alerts")</key><dict><key>com.quorvin.systemalert.service</key><true/></dict>
</dict></plist>
PLIST
# OrvelleKit's screenshot service: pupild may ask it, and it proves it is the service.
cat > "$VORN_ROOT/system/entitlements/screenshots.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>$(readlink -f "$daemon")</key><dict><key>com.quorvin.OrvelleKit.ScreenshotService-access</key><true/></dict>
  <key>$(readlink -f "$screenshots")</key><dict><key>com.quorvin.OrvelleKit.ScreenshotService</key><true/></dict>
</dict></plist>
PLIST
env -u DISPLAY "$screenshots" --root "$VORN_ROOT" > "$VORN_ROOT/screenshots.log" 2>&1 &
screenshots_pid=$!
"$alerts" --root "$VORN_ROOT" --respond default > "$VORN_ROOT/alerts.log" 2>/dev/null &
alerts_pid=$!
for _ in $(seq 1 100); do grep -q answering "$VORN_ROOT/alerts.log" 2>/dev/null && break; sleep 0.05; done
# The simulated device: its apps, who opens https links, and the notes app in front.
"$devicestate" --root "$VORN_ROOT" set \
  'InstalledApplications=[{"ApplicationIdentifier": "com.quorvin.mobileharnel"}, {"ApplicationIdentifier": "com.quorvin.tickwell"}, {"ApplicationIdentifier": "com.quorvin.notes"}]' \
  'URLHandlers={"https": ["com.quorvin.mobileharnel"]}' \
  'SceneLayout=[{"Identifier": "com.quorvin.notes", "BundleIdentifier": "com.quorvin.notes", "LayoutRole": 1}]' \
  'Routes=[{"RouteUID": "R1", "RouteName": "Room 4 display", "SupportsWirelessDisplay": true}]' Volume=0.5 >/dev/null

# The demo shows some of the daemon's info lines.
VORN_LOG_LEVEL=info "$daemon" --root "$VORN_ROOT" 2> "$log" &
pid=$!
trap 'kill -KILL "$pid" "$alerts_pid" "$screenshots_pid" 2>/dev/null || true' EXIT
wait_until_listening "$socket" "$pid" || { echo "pupild did not start"; cat "$log"; exit 1; }
echo "-- pupild $pid listening on $socket"
echo "-- the login window's part: the profile set through the configuration interface:"
echo "\$ kipctl call com.quorvin.pupild setConfiguration configuration=@profile.plist"
"$kipctl" --root "$VORN_ROOT" --timeout 10 call com.quorvin.pupild setConfiguration "configuration=@$VORN_ROOT/profile.plist"
for _ in $(seq 1 40); do grep -q "Starting session browser" "$log" && break; sleep 0.05; done
echo "-- the effective configuration (the stored profile and the last re-evaluation):"
ls "$VORN_ROOT/system/Library/StudentConfiguration.plist" | sed 's/^/  profile: /'
grep "Student configuration did change" "$log" | tail -1 | tr '<' '\n' | grep "identifier =" | sed 's/^PUPControlGroupEnrollmentRecord: 0x[0-9a-f]* { identifier = //; s/, tombstoned.*//; s/^/  record: /'
echo "-- the settings pane's view of the courses (a local client):"
"$client" --root "$VORN_ROOT" OVKFetchCoursesRequest | sed 's/^/  /'

echo "-- Ms Smith's class session; the student's daemon joins and answers, reports its device and"
echo "   pushes the screen lock (device-state locks the home screen while she is subscribed):"
cat > "$VORN_ROOT/teacher.script" <<'SCRIPT'
OVKEmptyRequest
OVKFetchConfigurationTypeRequest
OVKFetchSupportedDevicePropertiesRequest
RKMFetchDevicePropertiesRequest {"propertyKeys": ["OVKDeviceNameKey", "OVKDeviceBatteryLevelKey", "OVKDeviceLockStateKey", "OVKDeviceUserLocaleIdentifierKey", "bogus"]}
async RKMDevicePropertyNotificationSubscriptionRequest {"propertyKeys": ["OVKDeviceLockStateKey"]}
sleep 2
cancel 4
RKMOpenAppRequest {"bundleIdentifier": "com.quorvin.tickwell"}
RKMOpenURLRequest {"url": "https://example.org/lesson?id=4", "handlingBundleIdentifiers": ["com.quorvin.mobileharnel"]}
RKMFetchScreenshotRequest {"maxWidth": 400, "maxHeight": 300, "usesPixels": true}
RKMSetStrevaRouteRequest {"routeUID": "R1-screen"}
RKMSetVolumeRequest {"volume": 0.3}
SCRIPT
( sleep 1.5; "$devicestate" --root "$VORN_ROOT" set HomeScreenLocked=true
  # The student unlocks once the clock app's open met the lock screen.
  for _ in $(seq 1 200); do grep -q "Opening directly to deckhall" "$log" && break; sleep 0.05; done
  sleep 0.5; "$devicestate" --root "$VORN_ROOT" set HomeScreenLocked=false ) &
locker=$!
"$instructor" --root "$VORN_ROOT" --name "Ms Smith" --course "$course" --accept-any-student --wait 15 \
  --script "$VORN_ROOT/teacher.script" --observe 3 --size 400x300 | awk '/"event":"frame"/ && ++frames > 3 { next } { print }' | cut -c1-400 \
  || echo "(instructor status $?)"
echo "-- the device after the teacher's media requests (the picked route, the volume):"
"$devicestate" --root "$VORN_ROOT" get PickedRoute Volume | sed 's/^/  /'
wait "$locker"
echo "-- what the teacher's opens did on the device (pupild's log) and the app now in front:"
grep -E "Opening directly to deckhall|Opening com|Device did unlock|Opening URL|did become active|already active" "$log" \
  | sed 's/^[^]]*] //; s/^/  log: /' | cut -c1-200
"$devicestate" --root "$VORN_ROOT" get SceneLayout | cut -c1-200 | sed 's/^/  /'
echo "-- alerts the student saw (none: the managed class may open links without asking):"
grep '"header"' "$VORN_ROOT/alerts.log" | sed 's/^/  /' || echo "  (none)"

echo "-- Ms Smith again: while her session is connected the settings pane asks who teaches and which"
echo "   courses are active; she sets the mascot and colour twice (once per connection) and renames the"
echo "   managed course (refused: 5); the active instructors are the device's own business (refused):"
group='{"$class": "RKMControlGroupIdentifier", "stringValue": "'"$course"'"}'
cat > "$VORN_ROOT/teacher2.script" <<SCRIPT
OVKSetCourseMascotAndColorRequest {"courseIdentifier": $group, "mascotType": 3, "colorType": 2}
OVKSetCourseMascotAndColorRequest {"courseIdentifier": $group, "mascotType": 4, "colorType": 1}
OVKSetCoursePropertiesRequest {"courseIdentifier": $group, "courseName": "Physics 5A"}
OVKFetchActiveInstructorsRequest
sleep 3
SCRIPT
connected=$(grep -c "REMOTE CONNECTED" "$log" || true)
( for _ in $(seq 1 200); do (( $(grep -c "REMOTE CONNECTED" "$log" || true) > connected )) && break; sleep 0.05; done
  echo "\$ pupild-request OVKFetchActiveInstructorsRequest"
  "$client" --root "$VORN_ROOT" OVKFetchActiveInstructorsRequest | cut -c1-300 | sed 's/^/  /'
  echo "\$ pupild-request OVKFetchActiveStudentCourseIdentifiersRequest"
  "$client" --root "$VORN_ROOT" OVKFetchActiveStudentCourseIdentifiersRequest | cut -c1-300 | sed 's/^/  /' ) > "$VORN_ROOT/local.out" &
asker=$!
"$instructor" --root "$VORN_ROOT" --name "Ms Smith" --course "$course" --accept-any-student --wait 15 \
  --script "$VORN_ROOT/teacher2.script" | cut -c1-300 || echo "(instructor status $?)"
wait "$asker"
cat "$VORN_ROOT/local.out"
echo "-- a new connection: the mascot and colour are accepted again:"
echo "OVKSetCourseMascotAndColorRequest {\"courseIdentifier\": $group, \"mascotType\": 4, \"colorType\": 1}" > "$VORN_ROOT/teacher3.script"
"$instructor" --root "$VORN_ROOT" --name "Ms Smith" --course "$course" --accept-any-student --wait 15 \
  --script "$VORN_ROOT/teacher3.script" | cut -c1-300 || echo "(instructor status $?)"

echo "-- the teacher's lock: Ms Smith locks the device with passcode 1234; the lock-screen host shows"
echo "   the plug-in, and the student types 1234 on its keypad (the host's stdin, away from the process list):"
mkfifo "$VORN_ROOT/lock.in"
exec 7<>"$VORN_ROOT/lock.in"
QT_QPA_PLATFORM=offscreen "$lockhost" --root "$VORN_ROOT" < "$VORN_ROOT/lock.in" > "$VORN_ROOT/lockhost.log" 2>/dev/null &
lockhost_pid=$!
trap 'kill -KILL "$pid" "$alerts_pid" "$lockhost_pid" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do grep -q "running as" "$VORN_ROOT/lockhost.log" 2>/dev/null && break; sleep 0.05; done
cat > "$VORN_ROOT/lock.script" <<'SCRIPT'
RKMManagementLockRequest {"passcode": "1234", "lockedByLabel": "Ms Smith"}
RKMFetchDevicePropertiesRequest {"propertyKeys": ["OVKDeviceLockStateKey"]}
sleep 2
RKMFetchDevicePropertiesRequest {"propertyKeys": ["OVKDeviceLockStateKey"]}
SCRIPT
( for _ in $(seq 1 200); do grep -q 'lock "' "$VORN_ROOT/lockhost.log" && break; sleep 0.05; done
  sleep 1; echo 1234 >&7 ) &
typist=$!
"$instructor" --root "$VORN_ROOT" --name "Ms Smith" --course "$course" --accept-any-student --wait 15 \
  --script "$VORN_ROOT/lock.script" | grep -E '"result"|"error"' \
  | sed -E 's/"result":\{"\$class":"RKMFetchDevicePropertiesResultObject","errorsByPropertyKey":\{\},"valuesByPropertyKey":/"values":/' \
  | cut -c1-200 || echo "(instructor status $?)"
wait "$typist"
for _ in $(seq 1 100); do grep -q "released" "$VORN_ROOT/lockhost.log" && break; sleep 0.05; done
sed 's/^/  /' "$VORN_ROOT/lockhost.log"
kill -TERM "$lockhost_pid" 2>/dev/null || true
wait "$lockhost_pid" 2>/dev/null || true
exec 7>&-
trap 'kill -KILL "$pid" "$alerts_pid" 2>/dev/null || true' EXIT

echo "-- a local client holding com.quorvin.pupild-access:"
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
kill -TERM "$alerts_pid" "$screenshots_pid" 2>/dev/null || true
wait "$alerts_pid" 2>/dev/null || true
wait "$screenshots_pid" 2>/dev/null || true
grep -E "Starting session browser|REMOTE CONNECTED|Refusing|Denying connection|SIGTERM received" "$log" | sed 's/^/  log: /' | cut -c1-220
[[ "$status" == 15 ]]
