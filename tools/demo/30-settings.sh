#!/usr/bin/env bash
# The class settings pane in settingshost against a real pupild on the demo
# root: the empty list, "Join Classes" and a permission pane, then the
# warning of a managed profile on an unsupervised device. PNGs go to
# build/default/snapshots/settings/.
set -euo pipefail
: "${VORN_BUILD:?}" "${VORN_ROOT:?}"
daemon="$VORN_BUILD/Student/pupild/pupild"
host="$VORN_BUILD/bin/settingshost"
kipctl="$VORN_BUILD/tools/kipctl/kipctl"
socket="$VORN_ROOT/run/com.quorvin.pupild"
snapshots="$VORN_BUILD/snapshots/settings"
log="$VORN_ROOT/pupild-settings.log"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/lib/waits.bash"
export VORN_USER=student QT_QPA_PLATFORM=offscreen VORN_LOG_JOURNAL=0
mkdir -p "$VORN_ROOT/system/entitlements" "$snapshots"
rm -f "$snapshots"/*.png

# The settings host reaches pupild as a task session; kipctl sets configurations.
cat > "$VORN_ROOT/system/entitlements/settings-demo.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>$(realpath "$host")</key><dict><key>com.quorvin.pupild-access</key><true/></dict>
<key>$(realpath "$kipctl")</key><dict><key>com.quorvin.pupild.configuration</key><true/></dict>
</dict></plist>
PLIST

"$daemon" --root "$VORN_ROOT" 2>>"$log" &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true' EXIT
wait_until_listening "$socket" "$pid" || { echo "pupild did not start" >&2; cat "$log" >&2; exit 1; }
call() { "$kipctl" --root "$VORN_ROOT" --timeout 10 call com.quorvin.pupild "$@" >/dev/null; }

shoot() {  # name of the script; its snapshots are renamed by their snap names
  local out; out="$(mktemp -d)"
  "$host" --bundle OrvelleSettings --root "$VORN_ROOT" --size 1024x768 --snapshot "$out" --script "$here/settings/$1.script"
  for f in "$out"/*.png; do base="$(basename "$f" .png)"; mv "$f" "$snapshots/${base#*-}.png"; done
  rm -rf "$out"
}

echo "-- a fresh root, the student may choose how classes are joined"
call setAdHocConfiguration configuration.kOVKAdHocConfigurationEnabledKey=true \
  configuration.kOVKAdHocConfigurationAutoAssistModifiableKey=true configuration.kOVKAdHocConfigurationAutoAssistEnabledKey=true
shoot root
echo "-- the daemon stored what the pane chose"
"$kipctl" --root "$VORN_ROOT" --timeout 10 call com.quorvin.pupild fetchAdHocConfiguration | tee "$VORN_ROOT/adhoc.txt"
grep -Eq 'kOVKAdHocConfigurationAutoAssistEnabledKey.{0,4}(0|false)' "$VORN_ROOT/adhoc.txt" || { echo "auto-assist not stored as 0" >&2; exit 1; }

echo "-- pupild restarts under the open pane: it reconnects and refreshes"
restart_log="$VORN_ROOT/host-restart.log"
out="$(mktemp -d)"
VORN_LOG_LEVEL=info "$host" --bundle OrvelleSettings --root "$VORN_ROOT" --size 1024x768 --snapshot "$out" --script "$here/settings/restart.script" \
  >"$restart_log" 2>&1 &
hostpid=$!
# The pane shows what the first daemon stored (its snap) before that daemon ends.
restarted() { kill -TERM "$hostpid" 2>/dev/null; cat "$restart_log" >&2; echo "$1" >&2; exit 1; }
deadline=$((SECONDS + 60))
until compgen -G "$out/*-root-before-restart.png" >/dev/null; do
  kill -0 "$hostpid" 2>/dev/null || restarted "the pane ended before it showed the stored choice"
  ((SECONDS < deadline)) || restarted "the pane did not show the stored choice"
  sleep 0.05
done
kill -TERM "$pid"; wait "$pid" || true
"$daemon" --root "$VORN_ROOT" 2>>"$log" &
pid=$!
wait_until_listening "$socket" "$pid" || { echo "pupild did not start again" >&2; cat "$log" >&2; exit 1; }
wait_for_count 'Connected to com.quorvin.pupild' 2 60 "$restart_log" || restarted "the pane did not reconnect"
call setAdHocConfiguration configuration.kOVKAdHocConfigurationEnabledKey=true \
  configuration.kOVKAdHocConfigurationAutoAssistModifiableKey=true configuration.kOVKAdHocConfigurationAutoAssistEnabledKey=true
wait "$hostpid" || { cat "$restart_log" >&2; echo "the pane did not follow the restarted daemon" >&2; exit 1; }
[ "$(grep -c 'Connected to com.quorvin.pupild' "$restart_log")" -ge 2 ] || { cat "$restart_log" >&2; exit 1; }
for f in "$out"/*.png; do base="$(basename "$f" .png)"; mv "$f" "$snapshots/${base#*-}.png"; done
rm -rf "$out"

echo "-- a managed profile on an unsupervised device"
call setConfiguration configuration.kOVKEDUOrganizationUUIDKey=6A1B1A7E-0000-4000-8000-000000000001
shoot managed
echo "-- the screens a scripted daemon shows (expired managed courses, invitations and a refused change, which need a class or a failing daemon)"
rendered="$(mktemp -d)"
VORN_TEST_BINARY_DIR="$rendered" VORN_LOG_LEVEL=error "$VORN_BUILD/Student/OrvelleSettings_-_Vorn/OrvelleSettingsTests" \
  --gtest_filter='RootPaneTest.ExpiredFirstCourse*:RootPaneTest.Invitations_Accepted*:RootPaneTest.Manually_*' --gtest_brief=1 >/dev/null
for name in root-expired root-invitations alert-error alert-expired-course; do
  cp "$(find "$rendered/snapshots/tests" -name "$name.png" | head -1)" "$snapshots/$name.png"
done
rm -rf "$rendered"
ls "$snapshots"
