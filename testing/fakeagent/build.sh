#!/bin/sh
# Builds the fake agent offline with Debian's Go and its packaged libraries:
#   build.sh <source dir> <work dir> <output binary>
# Without the toolchain it builds nothing and says so; the tests that need it then fail.
set -eu
src=$1 work=$2 out=$3
if ! command -v go >/dev/null 2>&1 || [ ! -d /usr/share/gocode/src/github.com/xtaci/smux ] ||
   [ ! -d /usr/share/gocode/src/github.com/gorilla/websocket ]; then
  echo "fakeagent: not built; scripts/install-deps installs golang-go," \
       "golang-github-xtaci-smux-dev and golang-github-gorilla-websocket-dev" >&2
  rm -f "$out"
  exit 0
fi
mkdir -p "$work/gopath/src" "$work/cache"
ln -sfn "$src" "$work/gopath/src/fakeagent"
cd "$work/gopath/src/fakeagent"
GO111MODULE=off GOPATH="$work/gopath:/usr/share/gocode" GOPROXY=off GOCACHE="$work/cache" \
  go build -o "$out" .
