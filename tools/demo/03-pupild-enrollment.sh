#!/usr/bin/env bash
# Joining and leaving a class on a fresh root: ad hoc on, the student's
# information set with kipctl, permission to leave required. The settings
# pane's part is played by pupild-request: it joins a course whose invitation
# carries the instructor tool's certificate as anchor, lists the course and its
# identity; the instructor tool then connects as the course's teacher (its
# staged-certificate fetch answered, its join refused: only the device joins);
# the student asks to leave (30 days), then leaves, and a second leave is 202.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/waits.bash"
. "$(dirname "$0")/lib/beacons.bash"
# The demo reads the programs' info lines, which the log's default level keeps off.
export VORN_LOG_LEVEL=info
: "${VORN_BUILD:?}" "${VORN_ROOT:?}"
daemon="$VORN_BUILD/Student/pupild/pupild"
client="$VORN_BUILD/tools/pupild-request/pupild-request"
instructor="$VORN_BUILD/tools/orvelle-instructor/orvelle-instructor"
kipctl="$VORN_BUILD/tools/kipctl/kipctl"
socket="$VORN_ROOT/run/com.quorvin.pupild"
log="$VORN_ROOT/pupild-enrollment.log"
export VORN_USER=student
organization="9F1C2D3E-5A6B-4C7D-8E9F-0A1B2C3D4E5F"
course="$organization:0007"
port=$((40000 + RANDOM % 20000))
prefs="$VORN_ROOT/system/Library/Preferences"
teacherPrefs="$VORN_ROOT/teacher/system/Library/Preferences"
mkdir -p "$prefs" "$teacherPrefs" "$VORN_ROOT/system/entitlements" "$VORN_ROOT/system/Library/OrvelleKit"

# Beacons stay on loopback (the instructor tool keeps its own root, as a teacher's device would).
write_loopback_beacon_settings "$prefs" "$port"
cp "$prefs/com.quorvin.OrvelleKit.plist" "$teacherPrefs/"
# The school's restriction: leaving a class takes a request.
cat > "$VORN_ROOT/system/Library/OrvelleKit/Restrictions.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Features</key><dict>
  <key>OrvelleRequestPermissionToLeaveClassesForced</key><integer>1</integer>
</dict></dict></plist>
PLIST
cat > "$VORN_ROOT/system/entitlements/demo.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>$(readlink -f "$client")</key><dict><key>com.quorvin.pupild-access</key><true/></dict>
  <key>$(readlink -f "$kipctl")</key><dict><key>com.quorvin.pupild.configuration</key><true/></dict>
</dict></plist>
PLIST

echo "-- the instructor's identity and its exported certificate:"
"$instructor" --root "$VORN_ROOT/teacher" --name "Ms Smith" --course "$course" --accept-any-student \
  --export-certificate "$VORN_ROOT/teacher.pem" --wait 0.1 | head -1 || true
anchor=$(sed '1d;$d' "$VORN_ROOT/teacher.pem" | tr -d '\n')   # the PEM body is the DER in base64

"$daemon" --root "$VORN_ROOT" 2> "$log" &
pid=$!
trap 'kill -KILL "$pid" 2>/dev/null || true' EXIT
wait_until_listening "$socket" "$pid" || { echo "pupild did not start"; cat "$log"; exit 1; }
echo "-- pupild $pid; ad hoc on and the student's information, through the configuration interface:"
"$kipctl" --root "$VORN_ROOT" --timeout 10 call com.quorvin.pupild setAdHocConfiguration \
  configuration.kOVKAdHocConfigurationEnabledKey=true \
  configuration.kOVKAdHocConfigurationDefaultStudentInformationKey.kOVKAdHocConfigurationStudentDisplayNameKey="Ada L." \
  configuration.kOVKAdHocConfigurationDefaultStudentInformationKey.kOVKAdHocConfigurationStudentGivenNameKey=Ada

request() { echo "\$ pupild-request $1"; "$client" --root "$VORN_ROOT" "$@" | sed 's/^/  /' | cut -c1-400; }
group='{"$class": "RKMControlGroupIdentifier", "stringValue": "'"$course"'"}'
join='{"invitation": {"$class": "OVKCourseInvitation", "courseIdentifier": '"$group"',
  "courseName": "Physics 4B", "courseDescription": "Waves and optics", "courseMascotType": 3, "courseColorType": 5,
  "instructorName": "Ms Smith", "anchorCertificateDatas": [{"$data": "'"$anchor"'"}]}}'
echo "-- the settings pane joins the invited course:"
request OVKJoinControlGroupRequest "$join"
request OVKFetchCoursesRequest
"$client" --root "$VORN_ROOT" OVKFetchCoursesRequest | grep -o '"mustRequestUnenroll":[a-z]*' | sed 's/^/  /'
request OVKFetchIdentitiesRequest

echo "-- Ms Smith's class session; the student's daemon joins it:"
"$instructor" --root "$VORN_ROOT/teacher" --name "Ms Smith" --course "$course" --accept-any-student --wait 15 \
  'OVKFetchStagedAdHocIdentityCertificateRequest' "OVKJoinControlGroupRequest $(tr -d '\n' <<<"$join")" \
  | cut -c1-300 || echo "(instructor status $?)"

echo "-- the student asks to leave, then leaves:"
request OVKSetRequestingUnenrollmentFromControlGroupRequest '{"groupIdentifier": '"$group"', "requestingUnenroll": true}'
request OVKFetchNumberOfDaysBeforeAutomaticRemovalRequest '{"groupIdentifier": '"$group"'}'
request OVKLeaveControlGroupRequest '{"groupIdentifier": '"$group"'}'
request OVKFetchCoursesRequest
request OVKLeaveControlGroupRequest '{"groupIdentifier": '"$group"'}' || echo "  (status $?)"

kill -TERM "$pid"
status=0
wait "$pid" || status=$?
trap - EXIT
grep -E "Invitation received|Starting session browser|REMOTE CONNECTED|Refusing|Asserting" "$log" | sed 's/^/  log: /' | cut -c1-220
[[ "$status" == 15 ]]
