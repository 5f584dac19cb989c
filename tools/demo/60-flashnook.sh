#!/usr/bin/env bash
# Flashnook: the camera headless on a fresh root runs its demo script (the
# grid, each effect, three stills on the shelf, a photo opened, shared and
# deleted, a camera switch) and snaps each screen into
# build/default/snapshots/flashnook/; the stills land in the root's library.
set -euo pipefail
: "${VORN_BUILD:?}" "${VORN_ROOT:?}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
snaps="$VORN_BUILD/snapshots/flashnook/demo"
rm -rf "$snaps"
mkdir -p "$snaps"
export VORN_USER=demo
env -u DISPLAY QT_QPA_PLATFORM=offscreen VORN_LOG_JOURNAL=0 "$VORN_BUILD/bin/Flashnook" \
  --root "$VORN_ROOT" --snapshot "$snaps" --script "$here/effects-camera/scripts/demo.script" \
  2> "$VORN_ROOT/flashnook.log"
grep -E 'Capture started|First preview|Saved photo' "$VORN_ROOT/flashnook.log" | sed 's/^.*\] /    /'
library="$VORN_ROOT/users/demo/Library/Photos"
echo "    $(find "$library/Originals" -name '*.jpg' | wc -l) photos in $library/Originals"
echo "    screens: $(cd "$snaps" && ls | tr '\n' ' ')"
