#!/usr/bin/env bash
# Every unit as render-units writes it, for the system's and for the user's
# service manager, is accepted by systemd-analyze verify without a remark; and
# render-units refuses what a unit file could not hold. No systemd needs to run.
# usage: verify-units.sh BUILD_DIR
set -euo pipefail
build="$(realpath -m -- "$1")"
render="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/render-units"
if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze is not installed (Debian package systemd): skipped"
  exit 77
fi
# System units must name a user other than root.
if [[ "$(id -u)" != 0 ]]; then service_user="$(id -un)"
elif id -u daemon >/dev/null 2>&1; then service_user=daemon
else echo "no user other than root to run the services as: skipped"; exit 77
fi

work="$(mktemp -d -t vorn-units.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root" "$work/runtime"
chmod 700 "$work/runtime"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

for mode in system user; do
  units="$work/$mode"
  if [[ "$mode" == system ]]; then args=(--run-as "$service_user"); else args=(--user); fi
  "$render" --root "$work/root" --unit-dir "$units" --build "$build" "${args[@]}" >"$work/$mode.out"
  mapfile -t files < <(cd "$units" && ls)
  [[ "${files[*]}" == "BTZephrel.path BTZephrel.service courierq.service courierq.socket pupild.service pupild.socket" ]] ||
    fail "$mode: wrote ${files[*]}"
  grep -q "^  systemctl.* enable --now pupild.socket pupild.service courierq.socket BTZephrel.path$" "$work/$mode.out" ||
    fail "$mode: no systemctl line printed"
  if [[ "$mode" == system ]]; then
    remarks="$(cd "$units" && systemd-analyze verify ./*.socket ./*.service ./*.path 2>&1)" || fail "$mode: verify failed"
  else
    remarks="$(cd "$units" && XDG_RUNTIME_DIR="$work/runtime" systemd-analyze verify --user ./*.socket ./*.service ./*.path 2>&1)" ||
      fail "$mode: verify failed"
  fi
  [[ -z "$remarks" ]] || fail "$mode: systemd-analyze remarks: $remarks"
  grep -qx "ExecStart=$build/Student/pupild/pupild --root $work/root" "$units/pupild.service" || fail "$mode: pupild's ExecStart"
  grep -qx "ListenStream=$work/root/run/com.quorvin.pupild" "$units/pupild.socket" || fail "$mode: pupild's socket"
  grep -qx "FileDescriptorName=com.quorvin.courierq.sync.kip" "$units/courierq.socket" || fail "$mode: courierq's name"
  if [[ "$mode" == system ]]; then
    for unit in pupild.service courierq.service BTZephrel.service; do
      grep -qx "User=$service_user" "$units/$unit" || fail "$unit has no User=$service_user"
      grep -qx "ProtectSystem=strict" "$units/$unit" || fail "$unit is not ProtectSystem=strict"
      grep -qx "ReadWritePaths=$work/root" "$units/$unit" || fail "$unit cannot write the root"
    done
  elif grep -l '^\(User\|SocketUser\|ProtectSystem\|PrivateTmp\)=' "$units"/*; then
    fail "user units hold options of the system manager"
  fi
done

# Refusals: exit status 2, the reason, and nothing written.
long="/tmp/$(printf 'x%.0s' {1..80})"
while IFS='|' read -r expected args; do
  read -r -a argv <<<"$args"
  out="$work/refused"
  rm -rf "$out"
  status=0
  message="$("$render" --unit-dir "$out" --build "$build" "${argv[@]}" 2>&1)" || status=$?
  [[ "$status" == 2 && "$message" == *"$expected"* ]] || fail "render-units $args: status $status, '$message'"
  [[ ! -e "$out" ]] || fail "render-units $args wrote units"
done <<EOF_CASES
may hold only letters|--root /tmp/100%root --run-as $service_user
may hold only letters|--root /tmp/a\\b --run-as $service_user
is too long|--root $long --run-as $service_user
must not run as root|--root $work/root --run-as root
no user|--root $work/root --run-as no-such-user-here
is not built|--root $work/root --run-as $service_user --build $work/empty
unknown argument|--rooot $work/root
EOF_CASES

exit "$failed"
