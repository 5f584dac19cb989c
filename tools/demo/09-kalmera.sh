#!/usr/bin/env bash
# Palm rejection: fingers, a resting palm, and a palm writing with a passive
# stylus. For each scene the host prints every contact over its first frames
# (landing, undecided, decided) and the last frame; then the palm-and-finger
# frames are recorded under the demo root and replayed to show the same result.
set -euo pipefail
host="$VORN_BUILD/platform/hosts/touchhost/touchhost"
lib="$VORN_BUILD/palm-rejection/libKalmera.so"
frames="$VORN_ROOT/kalmera/palm-and-finger.kmfr"

# The frames in which some contact is in its first three frames, then the last.
first_frames() {
  awk '{ show = 0
         for (i = 5; i <= NF; i++) { split($i, id, "="); if (++seen[id[1]] <= 3) show = 1 }
         if (show) print "    " $0; last = $0 }
       END { print "    ...\n    " last }'
}

for scene in fingers palm stylus; do
  case $scene in
    fingers) echo "== two fingers (the second lands at frame 3)" ;;
    palm) echo "== a resting palm" ;;
    stylus) echo "== a palm resting while a passive stylus writes above it (the tip lands at frame 5; 4 = stylus)" ;;
  esac
  VORN_LOG_LEVEL=error "$host" --library "$lib" --scene "$scene" --frames 40 --seed 2 | first_frames
done

mkdir -p "$(dirname "$frames")"
echo "== palm and finger, recorded (every 10th frame)"
VORN_LOG_LEVEL=error "$host" --library "$lib" --scene palm-and-finger --frames 40 --seed 2 --record "$frames" |
  awk 'NR % 10 == 0 { print "    " $0 }'
echo "Replayed from $frames (last frame):"
VORN_LOG_LEVEL=error "$host" --library "$lib" --input "$frames" | tail -n 1 | sed 's/^/    /'
