#!/usr/bin/env bash
# Runs the frame-decoder fuzzer of the sanitizer build for a bounded time (seconds, default
# 60), seeded with frames from the frame encoder. Exits non-zero when it finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build/asan
corpus="$build/fuzz/corpus"
log="$build/fuzz/fuzz.log"
mkdir -p "$corpus" "$build/fuzz/artifacts"
"$build/fuzz/decoder_fuzz_seeds" "$corpus"
status=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1 \
  "$build/fuzz/decoder_fuzz" -max_total_time="$seconds" -max_len=262144 -rss_limit_mb=4096 \
  -timeout=30 -print_final_stats=1 -artifact_prefix="$build/fuzz/artifacts/" "$corpus" \
  >"$log" 2>&1 || status=$?
grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$log" | tail -n 40
if [ "$status" -ne 0 ]; then
  echo "fuzz: the decoder fuzzer failed (status $status)"
  exit 1
fi
echo "fuzz: no crash in ${seconds} s"
