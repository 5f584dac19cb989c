#!/usr/bin/env bash
# The enrollment sheet in settingshost against a real pupild on a fresh root:
# the instructor tool invites to "Biology" with PIN 1234; the sheet's "Add"
# follows the PIN, "Add" sends the acceptance, the row waits for the teacher,
# a second tap opens nothing and the teacher's acceptance makes it a class.
# A second teacher's "Chemistry" with a wrong PIN gives "Failed To Enroll" and
# the invitation back. The PIN is in no log or file. PNGs go to
# build/default/snapshots/settings/.
set -euo pipefail
: "${VORN_BUILD:?}" "${VORN_ROOT:?}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib/beacons.bash"
source "$here/lib/waits.bash"
daemon="$VORN_BUILD/Student/pupild/pupild"
host="$VORN_BUILD/bin/settingshost"
instructor="$VORN_BUILD/tools/orvelle-instructor/orvelle-instructor"
kipctl="$VORN_BUILD/tools/kipctl/kipctl"
socket="$VORN_ROOT/run/com.quorvin.pupild"
snapshots="$VORN_BUILD/snapshots/settings"
log="$VORN_ROOT/pupild-sheet.log"
export VORN_USER=student QT_QPA_PLATFORM=offscreen VORN_LOG_JOURNAL=0
organization="5B2A7C11-3D4E-4F60-8A1B-2C3D4E5F6A7B"
pin=1234
port=$((40000 + RANDOM % 20000))
mkdir -p "$VORN_ROOT/system/entitlements" "$snapshots"
write_loopback_beacon_settings "$VORN_ROOT/system/Library/Preferences" "$port"
write_loopback_beacon_settings "$VORN_ROOT/teacher/system/Library/Preferences" "$port"
write_loopback_beacon_settings "$VORN_ROOT/teacher2/system/Library/Preferences" "$port"
beacons=(--beacon-address 127.0.0.1 --beacon-port "$port")
cat > "$VORN_ROOT/system/entitlements/sheet-demo.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>$(realpath "$host")</key><dict><key>com.quorvin.pupild-access</key><true/></dict>
<key>$(realpath "$kipctl")</key><dict><key>com.quorvin.pupild.configuration</key><true/></dict>
</dict></plist>
PLIST

pids=()
cleanup() { for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done; for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
fail() { echo "$1" >&2; tail -20 "$log" >&2; exit 1; }
"$daemon" --root "$VORN_ROOT" 2>"$log" &
pids+=($!)
wait_until_listening "$socket" "${pids[0]}" || fail "pupild did not start"
# The student information the sheet shows and sends.
"$kipctl" --root "$VORN_ROOT" --timeout 10 call com.quorvin.pupild setAdHocConfiguration \
  configuration.kOVKAdHocConfigurationEnabledKey=true \
  configuration.kOVKAdHocConfigurationDefaultStudentInformationKey.kOVKAdHocConfigurationStudentDisplayNameKey="Sam Park" \
  configuration.kOVKAdHocConfigurationDefaultStudentInformationKey.kOVKAdHocConfigurationStudentGivenNameKey=Sam \
  configuration.kOVKAdHocConfigurationDefaultStudentInformationKey.kOVKAdHocConfigurationStudentFamilyNameKey=Park >/dev/null

run() {  # the host's script; its snapshots (in snaps-NAME) are renamed by their snap names
  local out="$VORN_ROOT/snaps-$1" status=0; mkdir -p "$out"
  VORN_LOG_LEVEL=info "$host" --bundle OrvelleSettings --root "$VORN_ROOT" --size 1024x768 --snapshot "$out" \
    --script "$here/settings/$1.script" 2>"$VORN_ROOT/host-$1.log" || status=$?
  for f in "$out"/*.png; do [ -e "$f" ] || continue; base="$(basename "$f" .png)"; mv "$f" "$snapshots/${base#*-}.png"; done
  [ "$status" = 0 ] || { tail -5 "$VORN_ROOT/host-$1.log" >&2; fail "the script $1 failed"; }
}

echo "-- Ms Rivera invites the student to Biology"
"$instructor" --root "$VORN_ROOT/teacher" "${beacons[@]}" --name "Ms Rivera" --course "$organization:0001" \
  --course-name Biology --invite --pin "$pin" --wait 60 > "$VORN_ROOT/teacher.txt" 2>&1 &
teacher=$!
pids+=($teacher)
# Hold the teacher once the student's daemon reached it, so the pane shows the
# waiting row; let it go once the pane has been seen waiting (its snap).
( wait_for_text invitationConnected 60 "$VORN_ROOT/teacher.txt" && kill -STOP "$teacher"
  for _ in $(seq 600); do ls "$VORN_ROOT/snaps-sheet"/*-waiting-for-teacher.png >/dev/null 2>&1 && break; sleep 0.1; done
  kill -CONT "$teacher" ) &
holder=$!
pids+=($holder)
run sheet
kill -CONT "$teacher" 2>/dev/null || true
grep -q '"verdict"' "$VORN_ROOT/teacher.txt" || fail "the teacher saw no acceptance"
echo "   Biology is a class: $(grep -o '"acceptance"[^}]*' "$VORN_ROOT/teacher.txt" | head -1 | cut -c1-120)"

echo "-- Mr Okafor invites to Chemistry; the student types a wrong PIN"
"$instructor" --root "$VORN_ROOT/teacher2" "${beacons[@]}" --name "Mr Okafor" --course "$organization:0002" \
  --course-name Chemistry --invite --pin "$pin" --wait 60 > "$VORN_ROOT/teacher2.txt" 2>&1 &
pids+=($!)
run sheet-wrong-pin
echo "   Failed To Enroll, and the invitation is offered again"

# Where a PIN would show: beside the word pin in any log, or anywhere in the stored files.
if grep -rqsiE "pin[^0-9a-z]{0,6}$pin" "$log" "$VORN_ROOT"/host-*.log "$VORN_ROOT/teacher.txt" "$VORN_ROOT/teacher2.txt" ||
   grep -rqsa -- "\"$pin\"" "$VORN_ROOT/system" "$VORN_ROOT/users"; then
  fail "the PIN was found in a log or file"
fi
for name in enrollment-sheet-daemon:enrollment-sheet enrollment-sheet-pin-daemon:enrollment-sheet-pin \
            alert-failed-to-enroll-daemon:alert-failed-to-enroll; do
  cp "$snapshots/${name%%:*}.png" "$snapshots/${name##*:}.png"
done
ls "$snapshots"
