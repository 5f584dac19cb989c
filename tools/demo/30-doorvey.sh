#!/usr/bin/env bash
# The login window of a shared device with its neighbours as processes:
# pupild with a school roster profile, the user manager, the login service
# and Doorvey (a regular and an XL screen). Doorvey caches the roster pupild
# reports and follows a change of it; the login service's calls are driven
# with lobbyctl: a teacher's login of a student without a password (the
# assigned student's screen), with one (checked by PAM through the manager),
# and the refusals of a class or student that is not in the roster.
set -euo pipefail
# The demo reads the programs' info lines, which the log's default level keeps off.
export VORN_LOG_LEVEL=info
: "${VORN_BUILD:?}" "${VORN_ROOT:?}"
b="$VORN_BUILD"
export VORN_USER=student VORN_LOG_JOURNAL=0
kipctl="$b/tools/kipctl/kipctl"
lobbyctl="$b/tools/lobbyctl/lobbyctl"
logs="$VORN_ROOT/logs"
mkdir -p "$VORN_ROOT/system/entitlements" "$VORN_ROOT/system/Library" "$logs"
pids=()
trap 'for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done; wait 2>/dev/null || true' EXIT

grant() {  # executable right...
  local exe; exe="$(realpath "$1")"; shift
  printf '<key>%s</key><dict>' "$exe"
  for right in "$@"; do printf '<key>%s</key><true/>' "$right"; done
  printf '</dict>'
}
{
  echo '<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>'
  grant "$b/login-window/Doorvey" com.quorvin.lobbyd.Doorvey.entitlement com.quorvin.pupild.configuration com.quorvin.usermanager.loginwindow
  grant "$b/platform/hosts/lobbyd/lobbyd" com.quorvin.lobbyd.service
  grant "$b/platform/hosts/usermanagerd/usermanagerd" com.quorvin.usermanager.manager
  grant "$b/Student/pupild/pupild" com.quorvin.pupild.daemon
  grant "$kipctl" com.quorvin.pupild.configuration
  grant "$lobbyctl" com.quorvin.lobbyd.client com.quorvin.usermanager.loginwindow
  echo '</dict></plist>'
} > "$VORN_ROOT/system/entitlements/demo.plist"

profile() {  # school name
  cat <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>kOVKEDUOrganizationUUIDKey</key><string>6A1B1A7E-0000-4000-8000-000000000001</string>
<key>LYSchoolNameKey</key><string>$1</string>
<key>kOVKEDUUsersKey</key><array>
 <dict><key>kOVKEDUUserIdentifierKey</key><string>s1</string><key>kOVKEDUUserQuorvinIDKey</key><string>ada</string><key>kOVKEDUUserNameKey</key><string>Ada Lovelace</string></dict>
 <dict><key>kOVKEDUUserIdentifierKey</key><string>s2</string><key>kOVKEDUUserQuorvinIDKey</key><string>alan</string><key>kOVKEDUUserNameKey</key><string>Alan Turing</string></dict>
 <dict><key>kOVKEDUUserIdentifierKey</key><string>t1</string><key>kOVKEDUUserQuorvinIDKey</key><string>grace</string><key>kOVKEDUUserNameKey</key><string>Grace Hopper</string></dict>
</array>
<key>kOVKEDUGroupsKey</key><array>
 <dict><key>kOVKEDUGroupBeaconIDKey</key><integer>1</integer><key>kOVKEDUGroupNameKey</key><string>Biology</string>
  <key>kOVKEDUGroupMemberIdentifiersKey</key><array><string>s1</string><string>s2</string></array>
  <key>kOVKEDUGroupLeaderIdentifiersKey</key><array><string>t1</string></array></dict>
</array>
</dict></plist>
PLIST
}
waitfor() {  # socket name
  for _ in $(seq 150); do [ -S "$VORN_ROOT/run/$1" ] && return 0; sleep 0.1; done
  echo "$1 did not start" >&2; exit 1
}
start() {  # program name, socket (or -), arguments...
  local program="$1" socket="$2"; shift 2
  "$program" --root "$VORN_ROOT" "$@" 2>>"$logs/$(basename "$program").log" &
  pids+=($!)
  [ "$socket" = - ] || waitfor "$socket"
}
say() { echo; echo "== $*"; }
show() { echo "\$ $*"; "$@" || true; }
roster="$VORN_ROOT/system/Containers/com.quorvin.Doorvey/Library/Doorvey/Roster/ClassRoster.plist"

profile "Hill School" > "$VORN_ROOT/system/Library/StudentConfiguration.plist"
start "$b/Student/pupild/pupild" com.quorvin.pupild
start "$b/platform/hosts/usermanagerd/usermanagerd" com.quorvin.usermanager
start "$b/platform/hosts/lobbyd/lobbyd" com.quorvin.lobbyd.doorvey

for size in 768x1024 1024x1366; do
  say "Doorvey on a $size screen"
  start "$b/login-window/Doorvey" - --size "$size"
  doorvey=${pids[-1]}
  for _ in $(seq 100); do "$lobbyctl" --root "$VORN_ROOT" status >/dev/null 2>&1 && break; sleep 0.1; done
  show "$lobbyctl" --root "$VORN_ROOT" status
  for _ in $(seq 100); do [ -f "$roster" ] && break; sleep 0.1; done
  echo "roster cache: $(stat -c '%a %s bytes' "$roster")"
  [ "$size" = 1024x1366 ] && break
  kill -TERM "$doorvey"; wait "$doorvey" || true
done

say "the school roster changes in pupild"
profile "Valley School" > "$VORN_ROOT/system/Library/StudentConfiguration.plist"
show "$kipctl" --root "$VORN_ROOT" post com.quorvin.pupild.configuration.didchange
for _ in $(seq 100); do grep -q "Valley School" "$roster" 2>/dev/null && break; sleep 0.1; done
grep -q "Valley School" "$roster" && echo "the roster cache now names Valley School"

say "a teacher's login of a student, through the login service"
show "$lobbyctl" --root "$VORN_ROOT" choose-user --student s1 --class 99
show "$lobbyctl" --root "$VORN_ROOT" choose-user --student sX --class 1
show "$lobbyctl" --root "$VORN_ROOT" choose-user --class 1
show "$lobbyctl" --root "$VORN_ROOT" choose-user --student s1
echo "\$ echo secret | lobbyctl choose-user --student s1 --class 1 --password-stdin"
echo secret | "$lobbyctl" --root "$VORN_ROOT" choose-user --student s1 --class 1 --password-stdin || true
echo "\$ echo wrong | lobbyctl choose-user --student s1 --class 1 --password-stdin"
echo wrong | "$lobbyctl" --root "$VORN_ROOT" choose-user --student s1 --class 1 --password-stdin || true
show "$lobbyctl" --root "$VORN_ROOT" users list
show "$lobbyctl" --root "$VORN_ROOT" recent-users

say "what Doorvey logged of it"
grep -E "Showing|Valid configuration|same configuration|accepted our check-in|Login failed" "$logs/Doorvey.log" | sed 's/^.*\] //' | sort | uniq -c

# The screens as PNGs, where the program draws them.
if "$b/login-window/Doorvey" --help | grep -q -- --snapshot; then
  shots="$b/snapshots/doorvey"
  mkdir -p "$shots"
  kill -TERM "$doorvey" 2>/dev/null || true; wait "$doorvey" 2>/dev/null || true
  printf 'wait 1.5\nsnap base\nquit\n' > "$VORN_ROOT/snap.script"
  snap() {  # name size [environment...]
    local name="$1" size="$2"; shift 2
    local dir="$VORN_ROOT/shots-$name"
    mkdir -p "$dir"
    env "$@" "$b/login-window/Doorvey" --root "$VORN_ROOT" --size "$size" --snapshot "$dir" \
      --script "$VORN_ROOT/snap.script" 2>>"$logs/Doorvey-snapshots.log"
    cp "$dir/01-base.png" "$shots/$name.png"
    echo "wrote $shots/$name.png"
  }
  say "the base screen as PNGs"
  "$b/tools/deckhallctl/deckhallctl" --root "$VORN_ROOT" set-legibility 0 1
  snap base-legibility-1 768x1024
  snap base-rtl 768x1024 VORN_LANGUAGES=ar
  snap base-xl 1024x1366
  "$b/tools/deckhallctl/deckhallctl" --root "$VORN_ROOT" set-legibility 0 2
  snap base-legibility-2 768x1024
fi
