#!/usr/bin/env bash
# courierq: queue a few messages for a user who is being switched out, start a
# loopback SMTP sink with TLS, print the outbox and send it.
set -euo pipefail
: "${VORN_BUILD:?}" "${VORN_ROOT:?}"
export VORN_ROOT
bin="$VORN_BUILD"
courierq="$bin/courierd/Delivery/courierq"
seed="$bin/tools/mailseed/mailseed"

# courierq refuses root: as root, run it as nobody on a root that nobody owns.
if [[ "$(id -u)" == 0 ]]; then uid=65534; as=(setpriv --reuid=65534 --regid=65534 --clear-groups); else uid="$(id -u)"; as=(); fi

"$bin/tools/smtpsink/smtpsink" --ca "$VORN_ROOT/sink-ca.pem" > "$VORN_ROOT/sink.log" &
sink=$!
trap 'kill $sink 2>/dev/null || true; wait $sink 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do [[ -s "$VORN_ROOT/sink.log" ]] && break; sleep 0.05; done
url="$(head -n1 "$VORN_ROOT/sink.log" | cut -d' ' -f1)"
echo "sink listening at $url"

"$seed" user "$uid" demo
"$seed" user 4242 next --current        # another user is current: demo's tool runs in its sync bubble
"$seed" account demo ada@example.org "$url"
"$seed" trust demo "$VORN_ROOT/sink-ca.pem"
"$seed" queue demo ada@example.org bo@example.org "Minutes of the meeting" 40000
"$seed" queue demo ada@example.org cy@example.org "Quick note" 1200
"$seed" queue demo ada@example.org di@example.org "Holiday photos" 600000
[[ "$(id -u)" == 0 ]] && chown -R 65534:65534 "$VORN_ROOT"

echo "--- courierq --print"
VORN_LOG_LEVEL=error "${as[@]}" "$courierq" --print
echo "--- courierq --run"
status=0
VORN_LOG_LEVEL=error "${as[@]}" "$courierq" --run || status=$?
echo "courierq --run exited with status $status"
for _ in $(seq 1 40); do [[ "$(grep -c '^accepted' "$VORN_ROOT/sink.log" || true)" -ge 3 ]] && break; sleep 0.05; done
echo "--- the sink accepted, smallest first:"
grep '^accepted' "$VORN_ROOT/sink.log" || true
echo "--- courierq --print after the run"
VORN_LOG_LEVEL=error "${as[@]}" "$courierq" --print
exit "$status"
