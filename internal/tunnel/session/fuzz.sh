#!/bin/sh
# Builds the data channel's decoder fuzz target with clang's libFuzzer and runs it:
#   fuzz.sh <source root> <work dir> <seconds>
# A crash, a failed check, or memory past the limit (unbounded growth) fails it.
set -eu
root=$1 work=$2 seconds=$3
if ! command -v clang++ >/dev/null 2>&1; then
  echo "tunnel fuzz: clang++ is missing (Debian package clang, scripts/install-deps)" >&2
  exit 1
fi
mkdir -p "$work/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root" -o "$work/decoder_fuzz" \
  "$root/internal/tunnel/session/decoder_fuzz.cc" "$root/internal/tunnel/session/message.cc" \
  "$root/internal/tunnel/session/message_ids.cc" "$root/internal/tunnel/session/acknowledgement.cc" \
  "$root/internal/tunnel/session/smux.cc" "$root/internal/tunnel/session/websocket_frame.cc" \
  "$root/internal/tunnel/session/websocket_close.cc" "$root/internal/encoding/utf8.cc" \
  "$root/internal/encoding/sha256.cc" "$root/internal/encoding/json.cc" \
  "$root/internal/encoding/hex.cc" "$root/internal/utils/uuid.cc" "$root/internal/error.cc" -lcrypto
"$work/decoder_fuzz" -max_total_time="$seconds" -max_len=140000 -rss_limit_mb=512 \
  -print_final_stats=1 "$work/corpus"
