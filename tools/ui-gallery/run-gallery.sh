#!/usr/bin/env bash
# Runs the UI gallery in settingshost with the gallery script on a fresh root:
#   run-gallery.sh SETTINGSHOST SNAPSHOT_DIR offscreen|xvfb
set -euo pipefail
host="$1" snapshots="$2" mode="$3"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(mktemp -d -t ui-gallery.XXXXXX)"
trap 'rm -rf "$root"' EXIT
rm -rf "$snapshots"
mkdir -p "$snapshots"
args=(--bundle UIGallery --root "$root" --size 1024x768 --snapshot "$snapshots" --script "$here/gallery.script")
if [[ "$mode" == xvfb ]]; then
  unset QT_QPA_PLATFORM
  # A display of its own for this run; Xvfb listens on its Unix socket only.
  xvfb-run -a -s "-nolisten tcp -screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb "$host" "${args[@]}"
else
  QT_QPA_PLATFORM=offscreen "$host" "${args[@]}"
fi
count=$(ls "$snapshots"/*.png | wc -l)
echo "ui-gallery ($mode): $count snapshots in $snapshots"
[[ "$count" -ge 11 ]]
