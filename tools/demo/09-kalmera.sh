#!/usr/bin/env bash
# Palm rejection: a palm resting while a finger touches; the host prints the
# identity the library gives each contact. The frames are recorded under the
# demo root and replayed to show the same result.
set -euo pipefail
host="$VORN_BUILD/platform/hosts/touchhost/touchhost"
lib="$VORN_BUILD/palm-rejection/libKalmera.so"
frames="$VORN_ROOT/kalmera/palm-and-finger.kmfr"
mkdir -p "$(dirname "$frames")"
echo "Generated palm and finger (every 10th frame):"
VORN_LOG_LEVEL=error "$host" --library "$lib" --scene palm-and-finger --frames 40 --seed 2 --record "$frames" | awk 'NR % 10 == 0'
echo "Replayed from $frames (last frame):"
VORN_LOG_LEVEL=error "$host" --library "$lib" --input "$frames" | tail -n 1
