#!/usr/bin/env bash
# The stand-in images, made on the daemon of DOCKER_HOST from busybox and the scripts of rootfs/,
# with no pull:
#   standin-images.sh defaults WEB_IMAGE   orvo-standin:shell, also tagged "mysql:lts" and
#                                          "redis:7.4.1", and orvo-standin:web, also WEB_IMAGE
#   standin-images.sh push REF shell|web   a copy with a layer of its own pushed as REF (to a
#                                          test's registry) and removed again, so that a pull of
#                                          REF downloads that layer
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
docker_cli=/usr/bin/docker
busybox=/bin/busybox
# ldd fails on a static executable.
if [ ! -x "$busybox" ] || ldd "$busybox" >/dev/null 2>&1; then
  echo "$busybox is missing or not static (scripts/install-deps installs busybox-static)" >&2
  exit 1
fi

root=$(mktemp -d /tmp/orvo-standin-root.XXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/bin" "$root/tmp" "$root/etc"
cp "$busybox" "$root/bin/busybox"
for applet in sh cat echo env sort sed ls stat timeout nc httpd stty sleep kill id printf grep \
  head tr wc; do
  ln -s busybox "$root/bin/$applet"
done
install -m 0755 "$here/rootfs/standin" "$here/rootfs/echoshell" "$here/rootfs/webanswer" "$root/bin/"
ln -s standin "$root/bin/mysql"
ln -s standin "$root/bin/redis-cli"

# import KIND REF: the root as image REF, with the entry point of KIND.
import() {
  local entrypoint
  case "$1" in
    shell) entrypoint=standin ;;
    web) entrypoint=webanswer ;;
    *) echo "unknown stand-in kind $1" >&2; exit 1 ;;
  esac
  tar -C "$root" -c . | "$docker_cli" import --change "ENTRYPOINT [\"/bin/$entrypoint\"]" \
    --change 'ENV PATH=/bin' - "$2" >/dev/null
}

case "$1" in
  defaults)
    import shell orvo-standin:shell
    import web orvo-standin:web
    "$docker_cli" tag orvo-standin:shell mysql:lts
    "$docker_cli" tag orvo-standin:shell redis:7.4.1
    "$docker_cli" tag orvo-standin:web "$2"
    ;;
  push)
    head -c 16 /dev/urandom | od -An -tx1 >"$root/etc/standin-layer"
    import "$3" "$2"
    "$docker_cli" push "$2" >/dev/null
    "$docker_cli" rmi "$2" >/dev/null
    ;;
  *)
    echo "usage: standin-images.sh defaults WEB_IMAGE | push REF shell|web" >&2
    exit 1
    ;;
esac
