#!/usr/bin/env bash
# The keyboard-cover touch filter: recorded traces replayed through hidhost.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
host="$VORN_BUILD/bin/hidhost"
plugin="$VORN_BUILD/plugins/FendletServiceFilter.so"
traces="$here/keyboard-cover-filter/traces"

summarise() {
  # The pointer motion in total and how often each gesture phase was handed on.
  grep -E '^(out|dispatch)' | awk '
    match($0, /dx=[-0-9.e+]+/) { dx += substr($0, RSTART + 3, RLENGTH - 3) }
    { while (match($0, /(Scroll|Scale|Rotation)\([^)]*phase=[A-Za-z]+/)) {
        s = substr($0, RSTART, RLENGTH); sub(/\(.*phase=/, " ", s); seen[s]++; $0 = substr($0, RSTART + RLENGTH) } }
    END { printf "    pointer dx total %.2f\n", dx; for (s in seen) printf "    %s x%d\n", s, seen[s] }' | sort
}

for name in one-finger-pointer two-finger-scroll pinch-scale twist-rotate resting-thumb; do
  echo "== $name"
  "$host" --filter "$plugin" --quiet "$traces/$name.jsonl" | summarise
done
echo "== tap-click (TapToClickEnabled)"
"$host" --filter "$plugin" --quiet --set TapToClickEnabled=true "$traces/tap-click.jsonl" |
  grep 'Button(' | sed -E 's/^(out|dispatch) .*(Button\([^)]*\)).*/    \1 \2/'
echo "== button-click"
"$host" --filter "$plugin" --quiet "$traces/button-click.jsonl" |
  grep 'Button(' | sed -E 's/^(out|dispatch) .*(Button\([^)]*\)).*/    \1 \2/'
echo "== a bad contact (index 14) beside a good one is skipped; the frame goes on"
printf '%s\n' \
  '{"t": 1000000000, "mask": 4, "contacts": [{"index": 0, "x": 0.5, "y": 0.5, "touch": 1}, {"index": 14, "x": 0.5, "y": 0.5, "touch": 1}]}' \
  '{"t": 1008000000, "mask": 4, "contacts": [{"index": 0, "x": 0.5, "y": 0.5, "touch": 1}, {"index": 14, "x": 0.5, "y": 0.5, "touch": 1}]}' |
  "$host" --filter "$plugin" - 2>&1 | grep -E 'Skipping a contact|^(out|drop)' | sed -E 's/^.*\] //; s/^(out Pointer\(t=[0-9]+).*(index=[0-9]+).*/\1 ... contact \2/; s/^/    /'
