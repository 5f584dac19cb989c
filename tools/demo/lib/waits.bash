# Shared by the demos that start daemons: wait for a server, a text, a count.
#
#   "$daemon" --root "$VORN_ROOT" 2>"$log" & pid=$!
#   wait_until_listening "$VORN_ROOT/run/com.quorvin.pupild" "$pid" || { cat "$log"; exit 1; }
#
# The socket's file appears at bind(), before listen(), and a restarted daemon
# finds the old file: waiting for the file races the server. The kernel's socket
# table says whether it listens (as vorn::testing::isUnixSocketListening reads
# it). It is read by awk itself, never through a pipe: under `set -o pipefail`
# a reader that stops at the first match (grep -q) can leave the writer with
# SIGPIPE and turn a found socket into a failure on a busy machine.

# unix_socket_listening PATH: a stream socket bound at PATH listens (or a datagram one is bound).
unix_socket_listening() {
  awk -v path="$1" '
    NR > 1 {
      flags = $4; type = $5; line = $0
      for (i = 0; i < 7; ++i) sub(/^[^ ]+ +/, "", line)   # the path is the rest (it may hold spaces)
      # 0x10000 (accepting connections) is the fifth hex digit from the right.
      if (line == path && (type == "0002" || index("13579BDFbdf", substr(flags, length(flags) - 4, 1)) > 0)) found = 1
    }
    END { exit !found }' /proc/net/unix
}

# wait_until_listening PATH PID [SECONDS]: until PATH listens (0), PID has ended (1) or
# SECONDS (default 30) have passed (1); a line on stderr says which.
wait_until_listening() {
  local path="$1" pid="$2" deadline=$((SECONDS + ${3:-30}))
  while ! unix_socket_listening "$path"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "the server for $path (pid $pid) ended before it listened" >&2
      return 1
    fi
    if ((SECONDS >= deadline)); then
      echo "nothing listens on $path after ${3:-30} s" >&2
      return 1
    fi
    sleep 0.05
  done
}

# wait_for_text TEXT SECONDS FILE...: until one of the files holds TEXT (0) or SECONDS passed (1).
wait_for_text() {
  local text="$1" deadline=$((SECONDS + $2))
  shift 2
  until grep -qs -- "$text" "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}

# wait_for_count TEXT COUNT SECONDS FILE: until FILE holds TEXT on at least COUNT lines (0) or SECONDS passed (1).
wait_for_count() {
  local text="$1" count="$2" deadline=$((SECONDS + $3)) file="$4" found
  while :; do
    found="$(grep -cs -- "$text" "$file")" || found=0
    ((found >= count)) && return 0
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}
