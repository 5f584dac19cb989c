#!/usr/bin/env bash
# The course pane of the settings pane in settingshost against a real pupild
# on the demo root. The course is joined directly with pupild-request (the
# enrollment sheet's own road is 32-settings-enrollment-sheet.sh), then the
# host's script opens "Biology": the student's name is
# edited (one set-properties request, read back from pupild), a photo picked
# from the user's Pictures folder is stored by pupild, equal values send
# nothing, "Remove This Class" confirmed removes the class; then with asking
# required the request shows the days footer. PNGs go to
# build/default/snapshots/settings/, with the screens only the pane tests can
# show (a me card, the photo sheet); 32 replaces the sheet's with the daemon's.
set -euo pipefail
: "${VORN_BUILD:?}" "${VORN_ROOT:?}"
daemon="$VORN_BUILD/Student/pupild/pupild"
host="$VORN_BUILD/bin/settingshost"
client="$VORN_BUILD/tools/pupild-request/pupild-request"
kipctl="$VORN_BUILD/tools/kipctl/kipctl"
socket="$VORN_ROOT/run/com.quorvin.pupild"
snapshots="$VORN_BUILD/snapshots/settings"
log="$VORN_ROOT/pupild-course-pane.log"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib/waits.bash"
export VORN_USER=student QT_QPA_PLATFORM=offscreen VORN_LOG_JOURNAL=0
course="9F1C2D3E-5A6B-4C7D-8E9F-0A1B2C3D4E5F:0007"
mkdir -p "$VORN_ROOT/system/entitlements" "$VORN_ROOT/system/Library/OrvelleKit" "$snapshots" "$VORN_ROOT/users/student/Pictures"

cat > "$VORN_ROOT/system/entitlements/course-pane-demo.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>$(realpath "$host")</key><dict><key>com.quorvin.pupild-access</key><true/></dict>
<key>$(realpath "$client")</key><dict><key>com.quorvin.pupild-access</key><true/></dict>
<key>$(realpath "$kipctl")</key><dict><key>com.quorvin.pupild.configuration</key><true/></dict>
</dict></plist>
PLIST
# The fixture photo the picker offers, and the teacher's anchor certificate.
python3 - "$VORN_ROOT/users/student/Pictures/beach.png" <<'PY'
import struct, sys, zlib
w, h = 300, 200
rows = b"".join(b"\0" + bytes([30, 120, 200] * w) for _ in range(h))
def chunk(kind, data): return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[1], "wb").write(png)
PY
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=Ms Rivera" -days 30 \
  -keyout "$VORN_ROOT/teacher.key" -outform DER -out "$VORN_ROOT/teacher.der" 2>/dev/null
anchor=$(base64 -w0 "$VORN_ROOT/teacher.der")

pid=
start_daemon() {
  "$daemon" --root "$VORN_ROOT" 2>>"$log" &
  pid=$!
  # Listening, not merely bound (a restarted daemon finds the old socket file).
  wait_until_listening "$socket" "$pid" || { echo "pupild did not start" >&2; cat "$log" >&2; exit 1; }
}
stop_daemon() { kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; }
trap 'stop_daemon' EXIT
request() { "$client" --root "$VORN_ROOT" --timeout 10 "$@"; }
join() {
  "$kipctl" --root "$VORN_ROOT" --timeout 10 call com.quorvin.pupild setAdHocConfiguration \
    configuration.kOVKAdHocConfigurationEnabledKey=true \
    configuration.kOVKAdHocConfigurationDefaultStudentInformationKey.kOVKAdHocConfigurationStudentDisplayNameKey="Sam Park" \
    configuration.kOVKAdHocConfigurationDefaultStudentInformationKey.kOVKAdHocConfigurationStudentGivenNameKey=Sam \
    configuration.kOVKAdHocConfigurationDefaultStudentInformationKey.kOVKAdHocConfigurationStudentFamilyNameKey=Park >/dev/null
  request OVKJoinControlGroupRequest '{"invitation": {"$class": "OVKCourseInvitation",
    "courseIdentifier": {"$class": "RKMControlGroupIdentifier", "stringValue": "'"$course"'"},
    "courseName": "Biology", "instructorName": "Ms Rivera", "anchorCertificateDatas": [{"$data": "'"$anchor"'"}]}}' >/dev/null
}
run() {  # the host's script; its snapshots are renamed by their snap names
  local out status=0; out="$(mktemp -d)"
  VORN_LOG_LEVEL=info "$host" --bundle OrvelleSettings --root "$VORN_ROOT" --size 1024x768 --snapshot "$out" \
    --script "$here/settings/$1.script" 2>"$VORN_ROOT/host-$1.log" || status=$?
  for f in "$out"/*.png; do [ -e "$f" ] || continue; base="$(basename "$f" .png)"; mv "$f" "$snapshots/${base#*-}.png"; done
  rm -rf "$out"
  [ "$status" = 0 ] || fail "the script $1 failed"
}
# The pane logs each answered set-properties request.
saves() { grep -c 'Updated student information for class' "$VORN_ROOT/host-$1.log" || true; }
fail() { echo "$1" >&2; tail -20 "$log" >&2; exit 1; }

start_daemon
echo "-- Biology joined; the pane edits the student's name and photo"
join
run course
courses="$(request OVKFetchCoursesRequest)"
grep -q '"kOVKAdHocConfigurationStudentGivenNameKey":"Samuel"' <<<"$courses" || fail "pupild did not store the edited name: $courses"
grep -Eq '"kOVKAdHocConfigurationStudentImageIdentifierKey":"[0-9A-F-]{36}"' <<<"$courses" || fail "pupild did not store the picked photo"
[ "$(saves course)" = 1 ] || fail "the editor did not send exactly one set-properties request"
echo "   pupild has Samuel Park with a photo (one set-properties request)"
echo "-- the editor closed with equal values sends nothing"
run course-equal
[ "$(saves course-equal)" = 0 ] || fail "equal values sent a request"
echo "-- Remove This Class, confirmed"
run course-remove
courses="$(request OVKFetchCoursesRequest)"
grep -q '"courseName":"Biology"' <<<"$courses" && fail "the class is still there: $courses"
echo "   pupild has no class"

echo "-- asking to leave is required: the request and the days footer"
stop_daemon
cat > "$VORN_ROOT/system/Library/OrvelleKit/Restrictions.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Features</key><dict>
  <key>OrvelleRequestPermissionToLeaveClassesForced</key><integer>1</integer>
</dict></dict></plist>
PLIST
start_daemon
join
run course-request
courses="$(request OVKFetchCoursesRequest)"
grep -q '"isRequestingUnenroll":true' <<<"$courses" || fail "the removal request was not stored: $courses"
echo "   pupild records the request"
for name in course-pane-daemon:course-pane course-pane-request-daemon:course-pane-request; do
  [ -e "$snapshots/${name%%:*}.png" ] && cp "$snapshots/${name%%:*}.png" "$snapshots/${name##*:}.png"
done

echo "-- the screens the pane tests render against a scripted daemon (a me card, the photo sheet)"
rendered="$(mktemp -d)"
VORN_TEST_BINARY_DIR="$rendered" VORN_LOG_LEVEL=error "$VORN_BUILD/Student/OrvelleSettings_-_Vorn/OrvelleSettingsTests" \
  --gtest_filter='EnrollmentSheetTest.*:RootAcceptTest.WrongPin*:CoursePaneTest.Remove_*:UserEditorTest.*:UserRowTest.Row_DeletePhoto*' \
  --gtest_brief=1 >/dev/null
for name in enrollment-sheet enrollment-sheet-pin confirm-remove user-editor user-editor-mecard photo-actions alert-failed-to-enroll; do
  found="$(find "$rendered/snapshots/tests" -name "$name.png" | head -1)"
  [ -n "$found" ] || fail "no $name.png was rendered"
  cp "$found" "$snapshots/$name.png"
done
rm -rf "$rendered"
ls "$snapshots"
