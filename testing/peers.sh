# Peers that run in the background while a script needs them: start each with start_peer and
# stop them all with stop_peers, from an EXIT trap. Sourced, not run.

ORVO_PEER_PIDS=()

# start_peer VAR NAME DIR COMMAND...: runs COMMAND in the background with its output in
# DIR/NAME.out and DIR/NAME.err, and waits for the port it prints as its first line, which goes
# to the variable VAR. Fails with the peer's error output when it ends or stays silent for 30 s.
start_peer() {
  local var=$1 name=$2 dir=$3 pid port _
  shift 3
  : >"$dir/$name.out"
  "$@" >"$dir/$name.out" 2>"$dir/$name.err" &
  pid=$!
  ORVO_PEER_PIDS+=("$pid")
  for _ in $(seq 300); do
    if read -r port <"$dir/$name.out" && [ -n "$port" ]; then
      printf -v "$var" %s "$port"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$name did not start: $(cat "$dir/$name.err")" >&2
  return 1
}

stop_peers() {
  local pid
  for pid in "${ORVO_PEER_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${ORVO_PEER_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
