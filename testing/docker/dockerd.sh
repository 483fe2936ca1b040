#!/usr/bin/env bash
# The tests' own Docker daemon, once per ctest run (the orvo_dockerd fixture).
#   dockerd.sh start STATE_DIR WEB_IMAGE   starts it, makes the stand-in images, writes
#                                          STATE_DIR/env (DOCKER_HOST=unix://...) and
#                                          STATE_DIR/gateway (the host's address for containers)
#   dockerd.sh stop STATE_DIR              removes its containers and stops it by its pid
# It gets its own bridge and subnet and leaves iptables alone, so it runs beside another daemon
# (the machine's, or another checkout's) without touching it. Containers reach the host at the
# bridge's gateway address, which is what "host-gateway" names.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cmd=$1 state=$2
docker_cli=/usr/bin/docker  # Debian's client, of the daemon's version

fail() {
  echo "orvo_dockerd: $*" >&2
  exit 1
}

stop() {
  [ -f "$state/run_dir" ] || return 0
  local run_dir pid bridge
  run_dir=$(cat "$state/run_dir")
  bridge=$(cat "$state/bridge" 2>/dev/null || true)
  pid=$(cat "$run_dir/dockerd.pid" 2>/dev/null || true)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    local ids
    ids=$(DOCKER_HOST="unix://$run_dir/docker.sock" "$docker_cli" ps -aq 2>/dev/null || true)
    [ -z "$ids" ] || DOCKER_HOST="unix://$run_dir/docker.sock" "$docker_cli" rm -f $ids >/dev/null
    kill "$pid"
    for _ in $(seq 300); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid"
    fi
  fi
  [ -z "$bridge" ] || ip link del "$bridge" 2>/dev/null || true
  rm -rf --one-file-system "$run_dir"
  rm -f "$state/run_dir" "$state/bridge" "$state/gateway" "$state/env"
}

# A /24 below 10.213.0.0/16 that no interface of the machine uses yet, on a new bridge.
make_bridge() {
  local name=$1 n
  exec 8>/tmp/orvo-dockerd-bridges.lock
  flock 8
  for n in $(seq 1 254); do
    if ! ip -4 -o addr show | grep -q " 10\.213\.$n\."; then
      ip link add name "$name" type bridge
      ip addr add "10.213.$n.1/24" dev "$name"
      ip link set "$name" up
      echo "10.213.$n.1" >"$state/gateway"
      exec 8>&-
      return 0
    fi
  done
  fail "no free subnet below 10.213.0.0/16 for the bridge"
}

start() {
  local web_image=$1 run_dir bridge pid
  command -v dockerd >/dev/null || fail "dockerd is missing (scripts/install-deps installs docker.io)"
  [ -x "$docker_cli" ] || fail "$docker_cli is missing (scripts/install-deps installs docker.io)"
  mkdir -p "$state"
  stop  # what a run that died left behind
  run_dir=$(mktemp -d /tmp/orvo-dockerd.XXXXXX)
  echo "$run_dir" >"$state/run_dir"
  bridge="orvo-${run_dir##*.}"
  echo "$bridge" >"$state/bridge"
  make_bridge "$bridge"
  # vfs: overlay2 needs a file system this sandbox may not give; the images are tiny.
  setsid dockerd --data-root "$run_dir/data" --exec-root "$run_dir/exec" \
    --pidfile "$run_dir/dockerd.pid" --host "unix://$run_dir/docker.sock" \
    --storage-driver vfs --bridge "$bridge" --iptables=false --ip-masq=false \
    >"$run_dir/dockerd.log" 2>&1 </dev/null &
  pid=$!
  for _ in $(seq 600); do
    if curl -sf --unix-socket "$run_dir/docker.sock" http://docker/_ping >/dev/null 2>&1; then
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! curl -sf --unix-socket "$run_dir/docker.sock" http://docker/_ping >/dev/null 2>&1; then
    echo "orvo_dockerd: dockerd did not start; the end of its log:" >&2
    tail -n 20 "$run_dir/dockerd.log" >&2 || true
    stop
    exit 1
  fi
  if ! DOCKER_HOST="unix://$run_dir/docker.sock" bash "$here/standin-images.sh" defaults \
    "$web_image"; then
    stop
    fail "making the stand-in images failed"
  fi
  echo "DOCKER_HOST=unix://$run_dir/docker.sock" >"$state/env"
  echo "orvo_dockerd: DOCKER_HOST=unix://$run_dir/docker.sock"
}

case "$cmd" in
  start) start "$3" ;;
  stop) stop ;;
  *) fail "usage: dockerd.sh start STATE_DIR WEB_IMAGE | stop STATE_DIR" ;;
esac
