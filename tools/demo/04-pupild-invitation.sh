#!/usr/bin/env bash
# Joining a course by invitation on a fresh root, pupild without any
# configuration. The settings pane's part is played by pupild-request: a browse
# that prints every invitation notification, and the acceptances. The teacher is
# the instructor tool inviting with PIN 4829: a wrong PIN is refused and no
# course appears; the right PIN, typed into the prompt (answered by
# system-alert-sim), enrols the student, the class session follows and its
# requests are answered. A teacher that sends success before any acceptance
# enrols nothing, and a teacher's other request on an invitation session is
# refused. Private logging is on, and the PIN is in no output, log or file.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/waits.bash"
export VORN_LOG_LEVEL=info VORN_LOG_PRIVATE=1
: "${VORN_BUILD:?}" "${VORN_ROOT:?}"
daemon="$VORN_BUILD/Student/pupild/pupild"
client="$VORN_BUILD/tools/pupild-request/pupild-request"
instructor="$VORN_BUILD/tools/orvelle-instructor/orvelle-instructor"
alerts="$VORN_BUILD/tools/system-alert-sim/system-alert-sim"
socket="$VORN_ROOT/run/com.quorvin.pupild"
log="$VORN_ROOT/pupild-invitation.log"
out="$VORN_ROOT/demo-output.txt"
export VORN_USER=student
organization="5B2A7C11-3D4E-4F60-8A1B-2C3D4E5F6A7B"
course="$organization:0003"
other="$organization:0004"
pin=4829
port=$((40000 + RANDOM % 20000))
prefs="$VORN_ROOT/system/Library/Preferences"
teacherPrefs="$VORN_ROOT/teacher/system/Library/Preferences"
mkdir -p "$prefs" "$teacherPrefs" "$VORN_ROOT/teacher2/system/Library/Preferences" "$VORN_ROOT/system/entitlements"
exec > >(tee "$out") 2>&1

cat > "$prefs/com.quorvin.OrvelleKit.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>ClassSessionBeaconAddress</key><string>127.0.0.1</string>
  <key>ClassSessionBeaconPort</key><integer>$port</integer>
  <key>ClassSessionBeaconInterval</key><real>0.2</real>
</dict></plist>
PLIST
cp "$prefs/com.quorvin.OrvelleKit.plist" "$teacherPrefs/"
cp "$prefs/com.quorvin.OrvelleKit.plist" "$VORN_ROOT/teacher2/system/Library/Preferences/"
beacons=(--beacon-address 127.0.0.1 --beacon-port "$port")
cat > "$VORN_ROOT/system/entitlements/demo.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>$(readlink -f "$client")</key><dict><key>com.quorvin.pupild-access</key><true/></dict>
  <key>$(readlink -f "$alerts")</key><dict><key>com.quorvin.systemalert.service</key><true/></dict>
</dict></plist>
PLIST

pids=()
cleanup() { for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done; for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
"$alerts" --root "$VORN_ROOT" --respond default --text "$pin" > "$VORN_ROOT/alerts.txt" 2>&1 &
pids+=($!)
"$daemon" --root "$VORN_ROOT" 2> "$log" &
daemonPid=$!
pids+=($daemonPid)
wait_until_listening "$socket" "$daemonPid" || { echo "pupild did not start"; cat "$log"; exit 1; }
echo "-- pupild $daemonPid, no configuration; the settings pane follows its visibility and browses for invitations:"
"$client" --root "$VORN_ROOT" --stay --timeout 60 OVKSettingsUIVisibilitySubscriptionRequest > "$VORN_ROOT/visibility.txt" 2>&1 &
pids+=($!)
"$client" --root "$VORN_ROOT" --stay --timeout 60 OVKBrowseForCourseInvitationsRequest > "$VORN_ROOT/browse.txt" 2>&1 &
pids+=($!)

request() { echo "\$ pupild-request $1"; "$client" --root "$VORN_ROOT" "$@" | sed 's/^/  /' | cut -c1-300 || true; }
waitFor() {  # waitFor FILE TEXT: until the file holds the text (at most 20 s)
  for _ in $(seq 1 200); do grep -q -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  echo "(gave up waiting for $2 in $(basename "$1"))"; return 1
}
courses() { echo "\$ pupild-request OVKFetchCoursesRequest"; "$client" --root "$VORN_ROOT" OVKFetchCoursesRequest \
  | grep -o '"courseName":"[^"]*"' | sed 's/^/  /' || echo "  (no course)"; }
group='{"$class": "RKMControlGroupIdentifier", "stringValue": "'"$course"'"}'
student='{"kOVKAdHocConfigurationStudentDisplayNameKey": "Ada L.", "kOVKAdHocConfigurationStudentGivenNameKey": "Ada"}'

echo "-- Ms Quill invites the student into Chemistry (PIN given to the class, not to this log):"
"$instructor" --root "$VORN_ROOT/teacher" "${beacons[@]}" --name "Ms Quill" --course "$course" --course-name Chemistry \
  --invite --pin "$pin" --wait 40 'OVKFetchStagedAdHocIdentityCertificateRequest' > "$VORN_ROOT/teacher.txt" 2>&1 &
teacherPid=$!
pids+=($teacherPid)
waitFor "$VORN_ROOT/browse.txt" OVKCourseInvitationIdentifiersFoundUserInfoKey || true
request OVKFetchCourseInvitationsRequest

echo "-- a wrong PIN: the teacher refuses it, no course appears"
request OVKAcceptCourseInvitationRequest '{"courseIdentifier": '"$group"', "pin": "1111", "studentInformation": '"$student"'}'
waitFor "$VORN_ROOT/browse.txt" OVKCourseInvitationDidFailNotificationName || true
courses

echo "-- the right PIN, typed into the prompt (system-alert-sim answers it):"
request OVKAcceptCourseInvitationRequest '{"courseIdentifier": '"$group"'}'
waitFor "$VORN_ROOT/browse.txt" OVKCourseInvitationDidSucceedNotificationName || true
courses
wait "$teacherPid" || echo "(instructor status $?)"
echo "-- the teacher's side (its class-session request answered after the join):"
cut -c1-220 "$VORN_ROOT/teacher.txt" | sed 's/^/  /'
echo "-- the prompt as system-alert-sim saw it:"
sed 's/^/  /' "$VORN_ROOT/alerts.txt"

echo "-- the settings pane's visibility as pushed (hidden at first, shown once the invitation was seen; the joined"
echo "   course keeps it shown):"
grep -o '"OVKSettingsUIVisibilityUserInfoKey":[a-z]*' "$VORN_ROOT/visibility.txt" | sed 's/^/  /' || echo "  (none)"

echo "-- a teacher that sends success before any acceptance enrols nothing, and its other request is refused:"
"$instructor" --root "$VORN_ROOT/teacher2" "${beacons[@]}" --name "Mr Hollow" --course "$other" --course-name History \
  --invite --force-verdict success --on-invitation OVKFetchCoursesRequest --wait 20 > "$VORN_ROOT/teacher2.txt" 2>&1 &
forcedPid=$!
pids+=($forcedPid)
waitFor "$VORN_ROOT/teacher2.txt" invitationRequestRefused || true
waitFor "$log" "Ignoring a success" || true
courses
"$client" --root "$VORN_ROOT" OVKFetchCoursesRequest > "$VORN_ROOT/courses-after.txt" || true
kill -TERM "$forcedPid" 2>/dev/null || true
wait "$forcedPid" 2>/dev/null || true
cut -c1-220 "$VORN_ROOT/teacher2.txt" | sed 's/^/  /'

echo "-- the browse's notifications:"
cut -c1-220 "$VORN_ROOT/browse.txt" | sed 's/^/  /'

kill -TERM "$daemonPid"
wait "$daemonPid" || true
grep -E "Invitation received|Accepted course invitation|Ignoring a success|Refusing|Joining course|INVITE SESSION enqueued" "$log" \
  | sed 's/^/  log: /' | cut -c1-220
if grep -rqs -- "$pin" "$log" "$VORN_ROOT/teacher.txt" "$VORN_ROOT/alerts.txt" "$VORN_ROOT/browse.txt" "$out" \
   "$VORN_ROOT/system" "$VORN_ROOT/users" 2>/dev/null; then
  echo "the PIN was found in an output, log or file"; exit 1
fi
echo "-- the PIN is in no output, log or stored file"
# What the demo shows must hold.
grep -q '"OVKCourseInvitationLocalizedReasonUserInfoKey":"The code that was entered is invalid. Verify the code is correct and try again."' \
  "$VORN_ROOT/browse.txt" || { echo "no invalid-PIN failure was reported"; exit 1; }
grep -q OVKCourseInvitationDidSucceedNotificationName "$VORN_ROOT/browse.txt" || { echo "no success was reported"; exit 1; }
grep -q '"event":"result","index":0' "$VORN_ROOT/teacher.txt" || { echo "the class session's request was not answered"; exit 1; }
grep -q invitationRequestRefused "$VORN_ROOT/teacher2.txt" || { echo "the other request on the invitation session was served"; exit 1; }
grep -q '"courseName":"Chemistry"' "$VORN_ROOT/courses-after.txt" && ! grep -q History "$VORN_ROOT/courses-after.txt" \
  || { echo "the courses are not Chemistry alone"; exit 1; }
