#!/usr/bin/env bash
# The login window of a shared device with its neighbours as processes:
# pupild with a school roster profile, the user manager, the login service
# and Doorvey (a regular and an XL screen). Doorvey caches the roster pupild
# reports and follows a change of it; the login service's calls are driven
# with lobbyctl: a teacher's login of a student without a password (the
# assigned student's screen), with one (checked by PAM through the manager),
# and the refusals of a class or student that is not in the roster.
# Then the window's own road, driven by its step script (taps and typing):
# the class table, a class's grid, the password screen, getting ready and the
# manager's switch; the table again with the recent user, on an XL screen and
# right to left. Every screen of the window goes to
# build/default/snapshots/doorvey/<class without DVY>-<state>.png, with the
# screens only the screen tests reach (all flows, alerts, panes, the Wi-Fi
# picker), rendered by the test programs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/waits.bash"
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
  grant "$b/login-window/Doorvey" com.quorvin.lobbyd.Doorvey.entitlement com.quorvin.lobbyd.client com.quorvin.pupild.configuration com.quorvin.usermanager.loginwindow
  grant "$b/platform/hosts/lobbyd/lobbyd" com.quorvin.lobbyd.service
  grant "$b/platform/hosts/usermanagerd/usermanagerd" com.quorvin.usermanager.manager
  grant "$b/Student/pupild/pupild" com.quorvin.pupild.daemon
  grant "$kipctl" com.quorvin.pupild.configuration
  grant "$lobbyctl" com.quorvin.lobbyd.client com.quorvin.usermanager.loginwindow
  echo '</dict></plist>'
} > "$VORN_ROOT/system/entitlements/demo.plist"

profile() {  # school name
  local students=(ada:Ada:Lovelace alan:Alan:Turing ben:Ben:Okafor carla:Carla:Diaz dev:Dev:Patel emma:Emma:Stone
                  finn:Finn:Berg gia:Gia:Rossi hugo:Hugo:Laurent ines:Ines:Costa jon:Jon:Snow)
  local i=0 entry members=() first6=()
  echo '<?xml version="1.0" encoding="UTF-8"?>'
  echo '<plist version="1.0"><dict>'
  echo '<key>kOVKEDUOrganizationUUIDKey</key><string>6A1B1A7E-0000-4000-8000-000000000001</string>'
  echo "<key>LYSchoolNameKey</key><string>$1</string>"
  echo '<key>kOVKEDUUsersKey</key><array>'
  for entry in "${students[@]}"; do
    IFS=: read -r id given family <<<"$entry"
    i=$((i + 1))
    printf ' <dict><key>kOVKEDUUserIdentifierKey</key><string>s%d</string><key>kOVKEDUUserQuorvinIDKey</key><string>%s</string>' "$i" "$id"
    printf '<key>kOVKEDUUserNameKey</key><string>%s %s</string><key>kOVKEDUUserGivenNameKey</key><string>%s</string>' "$given" "$family" "$given"
    printf '<key>kOVKEDUUserFamilyNameKey</key><string>%s</string></dict>\n' "$family"
    members+=("<string>s$i</string>")
    [ "$i" -le 6 ] && first6+=("<string>s$i</string>")
  done
  echo ' <dict><key>kOVKEDUUserIdentifierKey</key><string>t1</string><key>kOVKEDUUserQuorvinIDKey</key><string>grace</string><key>kOVKEDUUserNameKey</key><string>Grace Hopper</string></dict>'
  echo '</array>'
  echo '<key>kOVKEDUGroupsKey</key><array>'
  group() {  # id name group-name members...
    local id="$1" name="$2" group="$3"; shift 3
    printf ' <dict><key>kOVKEDUGroupBeaconIDKey</key><integer>%s</integer><key>kOVKEDUGroupNameKey</key><string>%s</string>' "$id" "$name"
    printf '<key>LYClassGroupNameKey</key><string>%s</string><key>kOVKEDUGroupMemberIdentifiersKey</key><array>%s</array>' "$group" "$*"
    printf '<key>kOVKEDUGroupLeaderIdentifiersKey</key><array><string>t1</string></array></dict>\n'
  }
  group 1 Biology Science "${members[@]}"
  group 2 Chemistry Science "${first6[@]}"
  group 3 Art Arts "<string>s2</string>"
  echo '</array>'
  echo '</dict></plist>'
}
waitfor() {  # socket name, pid of its server
  wait_until_listening "$VORN_ROOT/run/$1" "$2" || { echo "$1 did not start" >&2; exit 1; }
}
start() {  # program name, socket (or -), arguments...
  local program="$1" socket="$2"; shift 2
  "$program" --root "$VORN_ROOT" "$@" 2>>"$logs/$(basename "$program").log" &
  pids+=($!)
  [ "$socket" = - ] || waitfor "$socket" "${pids[-1]}"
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

# Every screen as a PNG: the window's own runs first (its step script taps and
# types as a user would), then the screens only the screen tests reach.
shots="$b/snapshots/doorvey"
rm -rf "$shots"
mkdir -p "$shots"
kill -TERM "$doorvey" 2>/dev/null || true; wait "$doorvey" 2>/dev/null || true
runs=0
window() {  # size [environment...]; the step script on standard input
  local size="$1"; shift
  runs=$((runs + 1))
  local dir="$VORN_ROOT/shots-$runs" script="$VORN_ROOT/window-$runs.script"
  cat > "$script"
  mkdir -p "$dir"
  env "$@" "$b/login-window/Doorvey" --root "$VORN_ROOT" --size "$size" --snapshot "$dir" --script "$script" \
    2>>"$logs/Doorvey-snapshots.log" || { echo "the window's script failed:" >&2; grep "Script step failed" "$logs/Doorvey-snapshots.log" | tail -1 >&2; exit 1; }
  collect "$dir"
}
collect() {  # folder of NN-NAME.png
  local png name
  for png in "$1"/*.png; do
    [ -e "$png" ] || continue
    name="$(basename "$png")"; name="${name#[0-9][0-9]-}"
    mv "$png" "$shots/$name"
    echo "wrote $shots/$name"
  done
}

say "the class table (flow 2: two classes in two groups), the class grids, the sign-in screen"
window 768x1024 <<'SCRIPT'
await Biology
wait 1
snap ClassTableViewController-flow2
tap Biology
await Emma
wait 1
snap ClassUserGridViewController-class-11
tap Class Roster
await Chemistry
wait 1
tap Chemistry
await Emma
wait 1
snap ClassUserGridViewController-class-6
tap Class Roster
await Art
wait 1
tap Art
await Alan Turing
wait 1
snap ClassUserGridViewController-class-1
tap Class Roster
await Sign In
wait 1
tap Sign In
await DVYUsernameField
wait 1
snap QuorvinIDSignInViewController-root
quit
SCRIPT

say "the same on an XL screen, right to left, and on a dark wallpaper"
window 1024x1366 <<'SCRIPT'
await Biology
wait 1
snap ClassTableViewController-flow2-xl
tap Biology
await Emma
wait 1
snap ClassUserGridViewController-class-11-xl
quit
SCRIPT
window 1366x1024 <<'SCRIPT'
await Biology
wait 1
tap Chemistry
await Emma
wait 1
snap ClassUserGridViewController-class-6-xl-landscape
quit
SCRIPT
window 768x1024 VORN_LANGUAGES=ar <<'SCRIPT'
await Biology
wait 1
snap ClassTableViewController-flow2-rtl
tap Biology
await Emma
wait 1
snap ClassUserGridViewController-class-11-rtl
tap قائمة الصف
await Chemistry
wait 1
tap تسجيل الدخول
await DVYUsernameField
wait 1
snap QuorvinIDSignInViewController-root-rtl
quit
SCRIPT
"$b/tools/deckhallctl/deckhallctl" --root "$VORN_ROOT" set-legibility 0 2
window 768x1024 <<'SCRIPT'
await Biology
wait 1
snap ClassTableViewController-flow2-dark-wallpaper
quit
SCRIPT
"$b/tools/deckhallctl/deckhallctl" --root "$VORN_ROOT" set-legibility 0 1

say "a student signs in through the window: class, grid, password, getting ready, the switch"
echo "\$ echo secret | lobbyctl accounts add ada --first Ada --last Lovelace"
echo secret | "$lobbyctl" --root "$VORN_ROOT" accounts add ada --first Ada --last Lovelace
window 768x1024 <<'SCRIPT'
await Biology
tap Biology
await Emma
wait 1
tap Ada
await DVYPasscodeView
wait 1
snap UserLoginPasswordViewController-class-grid
type secret
key Return
await Getting Ready
wait 1
snap GettingReadyViewController-switching
wait 2
quit
SCRIPT
grep -o "Setting student identifier to s1" "$logs/pupild.log" | tail -1 | sed 's/^/pupild: /'
grep -o "Switch recorded: .*" "$logs/usermanagerd.log" | tail -1 | sed 's/^/usermanagerd: /'
# The login service here keeps as recent only the logins it carried itself:
# ada logs in once more through it (locally, with the password just set).
start "$b/login-window/Doorvey" - --size 768x1024
doorvey=${pids[-1]}
for _ in $(seq 100); do "$lobbyctl" --root "$VORN_ROOT" status >/dev/null 2>&1 && break; sleep 0.1; done
echo "\$ echo secret | lobbyctl login-account ada --local-only --password-stdin"
echo secret | "$lobbyctl" --root "$VORN_ROOT" login-account ada --local-only --password-stdin
kill -TERM "$doorvey"; wait "$doorvey" || true
show "$lobbyctl" --root "$VORN_ROOT" recent-users

say "the table with the recent user (flow 3), regular, XL and right to left"
window 768x1024 <<'SCRIPT'
await Recent Users
wait 1
snap ClassTableViewController-flow3
quit
SCRIPT
window 1024x1366 <<'SCRIPT'
await Recent Users
wait 1
snap ClassTableViewController-flow3-xl
quit
SCRIPT
window 768x1024 VORN_LANGUAGES=ar <<'SCRIPT'
await Biology
wait 1
snap ClassTableViewController-flow3-rtl
tap DVYPrivacyLearnMoreButton
await الأجهزة المُدارة
wait 1
snap ManagedDevicesViewController-rtl
quit
SCRIPT

switch_on() {  # property-list file, key: a file whose one key is true
  mkdir -p "$(dirname "$1")"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>%s</key><true/></dict></plist>\n' "$2" > "$1"
}
say "a teacher's choice without a password: the assigned student's screen, the home button, the password"
# The window runs its script while lobbyctl and deckhallctl act from outside.
window_beside() {  # size; the step script on standard input; sets $beside and $beside_dir
  runs=$((runs + 1))
  beside_dir="$VORN_ROOT/shots-$runs"
  local script="$VORN_ROOT/window-$runs.script"
  cat > "$script"
  mkdir -p "$beside_dir"
  "$b/login-window/Doorvey" --root "$VORN_ROOT" --size "$1" --snapshot "$beside_dir" --script "$script" \
    2>>"$logs/Doorvey-snapshots.log" &
  beside=$!
  for _ in $(seq 100); do "$lobbyctl" --root "$VORN_ROOT" status >/dev/null 2>&1 && break; sleep 0.1; done
}
finish_beside() {
  wait "$beside" || { echo "the window's script failed:" >&2; grep "Script step failed" "$logs/Doorvey-snapshots.log" | tail -1 >&2; exit 1; }
  collect "$beside_dir"
}
await_snap() {  # NN-NAME
  for _ in $(seq 300); do [ -e "$beside_dir/$1.png" ] && return 0; sleep 0.1; done
  echo "the window did not show $1" >&2; exit 1
}
window_beside 768x1024 <<'SCRIPT'
await Hello, Alan
wait 1
snap AssignedStudentViewController-home-button
wait 3.5
snap AssignedStudentViewController-home-button-hint
await DVYPasscodeView
wait 1
snap UserLoginPasswordViewController-assigned-student
quit
SCRIPT
show "$lobbyctl" --root "$VORN_ROOT" choose-user --student s2 --class 1
await_snap 02-AssignedStudentViewController-home-button-hint
grep -o "Setting student identifier to s2" "$logs/pupild.log" | tail -1 | sed 's/^/pupild: /'
show "$b/tools/deckhallctl/deckhallctl" --root "$VORN_ROOT" press home single
finish_beside

say "the assigned student's screen and the password screen its press brings, right to left"
VORN_LANGUAGES=ar window_beside 768x1024 <<'SCRIPT'
await مرحبًا، Alan
wait 1
snap AssignedStudentViewController-home-button-rtl
await DVYPasscodeView
wait 1
snap UserLoginPasswordViewController-assigned-student-rtl
quit
SCRIPT
show "$lobbyctl" --root "$VORN_ROOT" choose-user --student s2 --class 1
await_snap 01-AssignedStudentViewController-home-button-rtl
show "$b/tools/deckhallctl/deckhallctl" --root "$VORN_ROOT" press home single
finish_beside

say "on a device without a home button: the assigned student's swipe, the guest's screen and swipe into a temporary session"
switch_on "$VORN_ROOT/system/Library/ManagedConfiguration/DeviceState.plist" SharedDeviceTemporarySessionAllowed
"$b/tools/deckhallctl/deckhallctl" --root "$VORN_ROOT" set-home-button-type 2
window_beside 768x1024 <<'SCRIPT'
await Hello, Alan
wait 1
snap AssignedStudentViewController-swipe
tap Not you?
await Biology
wait 1
snap ClassUserGridViewController-after-not-you
tap Recents
await Sign In
wait 1
tap Sign In
await Guest
wait 1
tap Guest
await Hello
wait 1
snap AnonymousViewController-swipe
swipe up 300
await Getting Ready
wait 1
snap GettingReadyViewController-guest-switching
wait 2
quit
SCRIPT
show "$lobbyctl" --root "$VORN_ROOT" choose-user --student s2 --class 1
finish_beside
grep -o "Setting student identifier to (null)" "$logs/pupild.log" | tail -1 | sed 's/^/pupild (Not you?): /'
grep -o "Switch recorded: .*" "$logs/usermanagerd.log" | tail -1 | sed 's/^/usermanagerd: /'
"$lobbyctl" --root "$VORN_ROOT" users list | grep -o '"isTransient":true[^}]*"name":"[^"]*"' | sed 's/^/the guest: /'
"$b/tools/deckhallctl/deckhallctl" --root "$VORN_ROOT" set-home-button-type 1
window 768x1024 <<'SCRIPT'
await Biology
wait 1
tap Sign In
await Guest
wait 1
tap Guest
await Hello
wait 4.5
snap AnonymousViewController-home-button-hint
quit
SCRIPT

say "an internal build: the user-switch test's banner, shown and hidden by the login service's test calls"
switch_on "$VORN_ROOT/system/Library/Preferences/com.quorvin.lobbyd.plist" InternalBuild
window_beside 768x1024 <<'SCRIPT'
await Biology
wait 1
await User Switch Test Ongoing
wait 1
snap UserSwitchTestOngoingIndicatorView-banner
quit
SCRIPT
show "$lobbyctl" --root "$VORN_ROOT" test-show-indicator
finish_beside
rm "$VORN_ROOT/system/Library/Preferences/com.quorvin.lobbyd.plist"

say "the screens the screen tests render (every flow, the alerts, the panes, the Wi-Fi picker, the test mode's)"
rendered="$(mktemp -d)"
ln -s "$(realpath "$b")/tools" "$rendered/tools"  # tests that start a tool find it beside their snapshots
# One process per test, as ctest runs them (some share process-wide state).
for suite in ClassTable UserGrids StackChoiceTest SignInRootScreen PasswordScreen PasswordScreenLandscape \
             GettingReady DoorveyScreens WiFi Panes Welcome Avatars Monograms TestSupportScreens; do
  program=DoorveyUITests
  case "$suite" in
    ClassTable | UserGrids | StackChoiceTest*) program=DoorveyGridTests ;;
    Welcome) program=DoorveyWelcomeTests ;;
  esac
  for test in $("$b/login-window/$program" --gtest_list_tests --gtest_filter="$suite.*" | sed -n 's/^  \([A-Za-z0-9_]*\).*/\1/p'); do
    VORN_TEST_BINARY_DIR="$rendered" VORN_LOG_LEVEL=fault QT_QPA_PLATFORM=offscreen \
      "$b/login-window/$program" --gtest_filter="$suite.$test" --gtest_brief=1 >/dev/null 2>&1 || echo "($suite.$test failed)" >&2
  done
done
# test suite/picture -> the window's name for it
while read -r from to; do
  found="$(find "$rendered/snapshots/tests" -path "*/${from%%/*}.*/${from#*/}.png" | head -1)"
  [ -n "$found" ] || { echo "no ${from#*/}.png was rendered by ${from%%/*}" >&2; exit 1; }
  cp "$found" "$shots/$to.png"
  echo "wrote $shots/$to.png"
done <<'NAMES'
ClassTable/ClassTableViewController-flow4 ClassTableViewController-flow4
ClassTable/ClassTableViewController-flow5 ClassTableViewController-flow5
ClassTable/ClassTableViewController-flow6 ClassTableViewController-flow6
ClassTable/ClassTableViewController-flow7 ClassTableViewController-flow7
ClassTable/ClassTableViewController-recent-users ClassTableViewController-recent-users
UserGrids/ClassUserGridViewController-1 ClassUserGridViewController-1
UserGrids/ClassUserGridViewController-6 ClassUserGridViewController-6
UserGrids/ClassUserGridViewController-11 ClassUserGridViewController-11
UserGrids/ClassUserGridViewController-13 ClassUserGridViewController-13
UserGrids/RecentUserGridViewController-4 RecentUserGridViewController-4
StackChoiceTest/fetched-recent-users RecentUserGridViewController-flow1
UserGrids/user-limit-alert SetupController-alertForUserLimitReached
StackChoiceTest/logout-error-alert SetupController-alertForPossibleLogoutError
SignInRootScreen/signin-root-portrait QuorvinIDSignInViewController-portrait
SignInRootScreen/signin-root-rtl QuorvinIDSignInViewController-rtl
PasswordScreen/password-style-0 UserLoginPasswordViewController-style-0
PasswordScreen/password-style-1 UserLoginPasswordViewController-style-1
PasswordScreen/password-style-3 UserLoginPasswordViewController-style-3
PasswordScreen/password-failure UserLoginPasswordViewController-failure
PasswordScreen/password-countdown UserLoginPasswordViewController-back-off
PasswordScreen/password-emergency-call UserLoginPasswordViewController-emergency-call
PasswordScreenLandscape/password-landscape UserLoginPasswordViewController-landscape
GettingReady/getting-ready GettingReadyViewController-getting-ready
GettingReady/getting-ready-guest GettingReadyViewController-guest
GettingReady/logging-out GettingReadyViewController-logging-out
DoorveyScreens/fade-out-midway FadeOutFadeInTransition-midway
WiFi/wifi-picker-joining WiFiNetworkListViewController-joining
Panes/user-info-pane UserInfoViewController-pane
Panes/privacy-footer-school-name PrivacyView-school-name
Panes/privacy-footer-generic-dynamic-height PrivacyView-generic-dynamic-height
Panes/privacy-footer-note-and-asset-tag PrivacyView-note-and-asset-tag
Panes/managed-devices-named ManagedDevicesViewController-named
Panes/managed-devices-generic ManagedDevicesViewController-generic
PasswordScreen/password-stored-backoff UserLoginPasswordViewController-stored-back-off
Monograms/avatars-photo-initials-group-guest MonogrammerSupport-photo-initials-group-guest
Avatars/avatars-photo-monogram-group-cjk UserAvatarView-photo-monogram-group-cjk
Welcome/mid-hint GreetdeckView-mid-hint
TestSupportScreens/banner UserSwitchTestOngoingIndicatorView-banner-test
TestSupportScreens/banner-cancelled UserSwitchTestOngoingIndicatorView-banner-cancelled
TestSupportScreens/hint-screen PerformanceTestHintViewController-hint-screen
TestSupportScreens/class-screen-test ClassTableViewController-test-case-ClassScreenTest
TestSupportScreens/quorvin-id-screen-test QuorvinIDSignInViewController-test-case-QuorvinIDScreenTest
TestSupportScreens/recent-user-screen-test RecentUserGridViewController-test-case-RecentUserScreenTest
TestSupportScreens/assign-student-screen-test AssignedStudentViewController-test-case-AssignStudentScreenTest
TestSupportScreens/assign-student-no-home AssignedStudentViewController-hardware-without-home
TestSupportScreens/guest-no-home AnonymousViewController-hardware-without-home
Welcome/half-swipe SwipeUpAnimationController-half-swipe
Welcome/welcome-assigned AssignedStudentViewController-fixture-home-button
Welcome/welcome-assigned-swipe AssignedStudentViewController-fixture-swipe
Welcome/welcome-guest AnonymousViewController-fixture-home-button
Welcome/welcome-guest-swipe AnonymousViewController-fixture-swipe
NAMES
rm -rf "$rendered"
echo "$(ls "$shots" | wc -l) screens in $shots"
