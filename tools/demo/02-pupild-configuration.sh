#!/usr/bin/env bash
# The login window's calls to pupild's configuration interface, made from a
# shell with kipctl: set and fetch the managed profile and the ad-hoc
# configuration, choose the active student, read the active restrictions;
# the profile survives a restart; without the entitlement kipctl is refused.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/waits.bash"
# The demo reads the programs' info lines, which the log's default level keeps off.
export VORN_LOG_LEVEL=info
: "${VORN_BUILD:?}" "${VORN_ROOT:?}"
daemon="$VORN_BUILD/Student/pupild/pupild"
kipctl="$VORN_BUILD/tools/kipctl/kipctl"
socket="$VORN_ROOT/run/com.quorvin.pupild"
log="$VORN_ROOT/pupild-configuration.log"
export VORN_USER=student
mkdir -p "$VORN_ROOT/system/entitlements"

entitle() {  # true or false
  cat > "$VORN_ROOT/system/entitlements/kipctl.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>$(realpath "$kipctl")</key>
<dict><key>com.quorvin.pupild.configuration</key><$1/></dict></dict></plist>
PLIST
}
start() {
  rm -f "$socket"
  "$daemon" --root "$VORN_ROOT" 2>>"$log" &
  pid=$!
  wait_until_listening "$socket" "$pid" || { echo "pupild did not start" >&2; cat "$log" >&2; exit 1; }
}
stop() { kill -TERM "$pid"; wait "$pid" || true; }
call() { echo "\$ kipctl call com.quorvin.pupild $*"; "$kipctl" --root "$VORN_ROOT" --timeout 10 call com.quorvin.pupild "$@"; }

entitle true
start
call setConfiguration configuration.kOVKEDUOrganizationUUIDKey=6A1B1A7E-0000-4000-8000-000000000001
call setActiveStudentIdentifier identifier=ada
call setAdHocConfiguration configuration.kOVKAdHocConfigurationEnabledKey=true \
  configuration.kOVKAdHocConfigurationDefaultStudentInformationKey.kOVKAdHocConfigurationStudentGivenNameKey=Ada
call fetchAdHocConfiguration
call fetchSetOfActiveRestrictionUUIDsForClientType clientType=1
stop
echo "-- after a restart:"
start
call fetchConfiguration
echo "-- files:"
ls -l "$VORN_ROOT/system/Library/StudentConfiguration.plist" "$VORN_ROOT/users/student/Library/pupild/AdHocConfiguration.plist"
echo "-- without the entitlement:"
entitle false
if call fetchConfiguration; then echo "unexpectedly answered" >&2; exit 1; fi
grep -m1 "lacks a valid entitlement" "$log"
stop
