#!/usr/bin/env bash
# A teacher announces a course on loopback; a stand-in student daemon that trusts the
# teacher's certificate joins over TLS and answers requests. Then a student that trusts
# another certificate refuses the same teacher.
set -euo pipefail
tool="$VORN_BUILD/tools/orvelle-instructor/orvelle-instructor"
student="$VORN_BUILD/tools/orvelle-instructor/orvelle-demo-student"
course="E621E1F8-C36C-495A-93FC-0C247A3E6E5F:0007"
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT

# Starts a student trusting the anchor $1, logging to $2; sets $port.
start_student() {
  "$student" --root "$VORN_ROOT/student" --course "$course" --anchor "$1" --seconds 10 > "$2" &
  pids+=($!)
  port=""
  for _ in $(seq 1 50); do
    port=$(sed -n 's/.*"port":\([0-9]*\).*/\1/p' "$2" | head -1)
    [[ -n "$port" ]] && return 0
    sleep 0.1
  done
  echo "the student did not start" >&2
  return 1
}

echo "== a student that trusts this teacher"
"$tool" --root "$VORN_ROOT/teacher" --course "$course" --accept-any-student --wait 1 \
  --beacon-address 127.0.0.1 --beacon-port 9 --export-certificate "$VORN_ROOT/teacher.pem" > /dev/null || true
start_student "$VORN_ROOT/teacher.pem" "$VORN_ROOT/student1.jsonl"
"$tool" --root "$VORN_ROOT/teacher" --course "$course" --accept-any-student --wait 5 \
  --beacon-address 127.0.0.1 --beacon-port "$port" \
  'OVKFetchConfigurationTypeRequest' 'OVKEmptyRequest' 'RKMOpenURLRequest {"url": "https://example.org/"}'
echo "-- the student saw:"
cat "$VORN_ROOT/student1.jsonl"

echo "== a student that trusts another certificate"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=Other \
  -keyout "$VORN_ROOT/other.key" -out "$VORN_ROOT/other.pem" 2> /dev/null
start_student "$VORN_ROOT/other.pem" "$VORN_ROOT/student2.jsonl"
status=0
"$tool" --root "$VORN_ROOT/teacher" --course "$course" --accept-any-student --wait 3 \
  --beacon-address 127.0.0.1 --beacon-port "$port" 'OVKEmptyRequest' || status=$?
echo "-- the instructor tool ended with status $status (3: no student joined)"
echo "-- the student saw:"
cat "$VORN_ROOT/student2.jsonl"
