#!/usr/bin/env bash
# The touch and stylus session filter: recorded session traces replayed
# through hidhost on a manual clock.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
host="$VORN_BUILD/bin/hidhost"
plugin="$VORN_BUILD/plugins/DigitraSessionFilter.so"
traces="$here/DigitraSessionFilter/traces"
root="${VORN_ROOT:-$(mktemp -d -t digitra-demo.XXXXXX)}"

replay() {
  "$host" --session-filter "$plugin" --root "$root" --quiet "$traces/$1.jsonl" 2>/dev/null
}
# Names the messages written to the stylus link and the touch controller.
messages() {
  sed -nE \
    -e 's/^write 0x[0-9A-F]+ ExternalMessage 03 00 .*/    touch  <- Descriptor (03 00 + 44 bytes)/p' \
    -e 's/^write 0x[0-9A-F]+ ExternalMessage 04 00$/    touch  <- Disconnected/p' \
    -e 's/^write 0x[0-9A-F]+ LumbrelMessage 02 05 04 00 (0[23]) .*/    stylus <- Host State \1/p' \
    -e 's/^write 0x[0-9A-F]+ LumbrelMessage 02 01 .*/    stylus <- Scan Plan/p' \
    -e 's/^write 0x[0-9A-F]+ LumbrelMessage 02 02 .*/    stylus <- Stim Setting/p' \
    -e 's/^write 0x[0-9A-F]+ LumbrelMessage 02 06 01 00 01$/    stylus <- Host Ready/p' \
    -e 's/^write 0x[0-9A-F]+ LumbrelMessage 02 07 04 00 02 00 00 00$/    stylus <- Tip State 2 (touching)/p' \
    -e 's/^write 0x[0-9A-F]+ LumbrelMessage 02 07 04 00 01 00 00 00$/    stylus <- Tip State 1 (not touching)/p' \
    -e 's/^(notify|analytics|close) (.*)/    \1 \2/p' -e 's/^close$/    close/p'
}

echo "== pairing: the configuration relayed in order"
replay pairing | messages
echo "== tip-touch-lift: touching, a quick retouch, a 200 ms lift-off timeout, a close while hovering"
replay tip-touch-lift | messages
echo "== pressure-correction: predicted stylus pressure, then the corrected copies"
replay pressure-correction |
  sed -nE 's/^(out|output)( 0x[0-9A-F]+)? Digitizer\(t=([0-9]+)[^[]*\[Digitizer\([^)]*pressure=([0-9.e+-]+)[^)]*(willUpdate|didUpdate)=1024.*/    \1 t=\3 pressure=\4 \5/p'
echo "== bad-lines: unreadable lines are named and the replay goes on"
replay bad-lines | grep -E '^bad ' | sed 's/^/    /'
