#!/usr/bin/env bash
# The tests' own Docker daemon, once per ctest run (the orvo_dockerd fixture).
#   dockerd.sh start STATE_DIR WEB_IMAGE   starts it, makes the stand-in images, writes
#                                          STATE_DIR/env (DOCKER_HOST=unix://...) and
#                                          STATE_DIR/gateway (the host's address for containers)
#   dockerd.sh stop STATE_DIR              removes its containers and stops it by its pid
# It allocates container addresses from a range of its own and leaves iptables alone, so it runs
# beside another daemon (the machine's, or another checkout's) without touching it. Containers
# reach the host at docker0's gateway address, which is what "host-gateway" names.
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
  local run_dir pid claim
  run_dir=$(cat "$state/run_dir")
  claim=$(cat "$state/claim" 2>/dev/null || true)
  pid=$(cat "$run_dir/dockerd.pid" 2>/dev/null || true)
  # Only the daemon of this run directory: the pid of a dead one may belong to another process.
  if [ -n "$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null |
    grep -qF -- "--data-root $run_dir/data "; then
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
  # A daemon that died or had to be killed leaves its containers' shims running, and its mounts
  # (network namespaces) behind.
  local shim
  for shim in $(pgrep -f -- "containerd-shim.* -address $run_dir/" || true); do
    kill -KILL $(pgrep -P "$shim" || true) "$shim" 2>/dev/null || true
  done
  awk -v dir="$run_dir/" 'index($2, dir) == 1 {print $2}' /proc/mounts | sort -r |
    xargs -r umount -l 2>/dev/null || true
  rm -rf --one-file-system "$run_dir"
  [ -z "$claim" ] || rm -f "$claim"
  rm -f "$state/run_dir" "$state/claim" "$state/gateway" "$state/env"
}

# The bridge is docker0, made here when the machine has none, as the tool's tunnel listens on
# docker0's gateway address for containers. Daemons of other checkouts (or the machine's own)
# may share it: each of ours allocates its containers from a /24 of docker0's /16 of its own,
# from the top down, claimed in /tmp/orvo-dockerd-claims/ while its run directory exists.
claim_subnet() {
  local run_dir=$1 address prefix n claims=/tmp/orvo-dockerd-claims
  exec 8>/tmp/orvo-dockerd-bridge.lock
  flock 8
  if ! ip link show docker0 >/dev/null 2>&1; then
    ip link add name docker0 type bridge
    ip addr add 172.17.0.1/16 dev docker0
    ip link set docker0 up
  fi
  read -r address prefix < <(ip -4 -o addr show dev docker0 |
    awk '{split($4, a, "/"); print a[1], a[2]; exit}')
  [ "$prefix" = 16 ] ||
    fail "docker0 has ${address:-no address}/${prefix:-?}; sharing it needs a /16"
  mkdir -p "$claims"
  for n in $(seq 254 -1 128); do
    if [ -f "$claims/$n" ] && [ -d "$(cat "$claims/$n")" ]; then continue; fi
    echo "$run_dir" >"$claims/$n"
    echo "$claims/$n" >"$state/claim"
    echo "$address" >"$state/gateway"
    echo "${address%.*.*}.$n.0/24"
    exec 8>&-
    return 0
  done
  fail "every /24 of docker0 for the tests' daemons is taken"
}

start() {
  local web_image=$1 run_dir cidr pid
  command -v dockerd >/dev/null || fail "dockerd is missing (scripts/install-deps installs docker.io)"
  [ -x "$docker_cli" ] || fail "$docker_cli is missing (scripts/install-deps installs docker.io)"
  mkdir -p "$state"
  stop  # what a run that died left behind
  run_dir=$(mktemp -d /tmp/orvo-dockerd.XXXXXX)
  echo "$run_dir" >"$state/run_dir"
  cidr=$(claim_subnet "$run_dir")
  # vfs: overlay2 needs a file system this sandbox may not give; the images are tiny.
  setsid dockerd --data-root "$run_dir/data" --exec-root "$run_dir/exec" \
    --pidfile "$run_dir/dockerd.pid" --host "unix://$run_dir/docker.sock" \
    --storage-driver vfs --bridge docker0 --fixed-cidr "$cidr" --iptables=false --ip-masq=false \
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
