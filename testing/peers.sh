# Test peers that scripts/test starts before ctest and stops afterwards. Sourced, not run.
# Each peer exports what the tests need to find it.

ORVO_PEER_PIDS=()

start_peers() {
  export ORVO_TEST_PEERS_STARTED=1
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
