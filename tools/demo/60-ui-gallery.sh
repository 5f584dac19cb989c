#!/usr/bin/env bash
# The UI gallery: a toy settings pane in settingshost, driven by its script;
# every screen it passes through is written as a PNG, then the lock-screen
# host shows a toy lock plug-in with the passcode keypad.
set -euo pipefail
out="$VORN_BUILD/snapshots/ui-gallery"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VORN_LOG_LEVEL=error "$here/ui-gallery/run-gallery.sh" "$VORN_BUILD/bin/settingshost" "$out" offscreen
# The lock screen: an activation file as OrvelleKit's platform host writes it (mode 0600).
VORN_LOG_LEVEL=error "$here/ui-gallery/run-lockscreen.sh" "$VORN_BUILD/bin/lockscreenhost" "$out" "$VORN_ROOT"
ls "$out"
