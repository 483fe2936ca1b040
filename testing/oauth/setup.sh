#!/usr/bin/env bash
# Installs the npm packages of the test peers (testing/package.json, pinned by its lock file)
# into testing/node_modules with `npm ci`, once for each version of the lock file. Concurrent
# runs wait for each other.
set -euo pipefail
dir=$(cd "$(dirname "$0")/.." && pwd)
for tool in node npm; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed: the sign-in tests need it (scripts/install-deps installs it)" >&2
    exit 1
  fi
done
exec 9<"$dir/package-lock.json"
flock 9
stamp="$dir/node_modules/.orvo-lock-sha256"
want=$(sha256sum "$dir/package-lock.json" | cut -d ' ' -f 1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then
  exit 0
fi
npm ci --prefix "$dir" --no-audit --no-fund --loglevel=error
echo "$want" >"$stamp"
