#!/usr/bin/env bash
# Runs the fuzzers of the sanitizer build for a bounded total time (seconds, default 60):
# three quarters to the frame decoder, seeded with frames from the frame encoder, one
# quarter to the browser side's HTTP request reader, seeded with a few requests. Exits
# non-zero when either finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
http_seconds=$((seconds / 4 > 0 ? seconds / 4 : 1))
decoder_seconds=$((seconds - http_seconds > 0 ? seconds - http_seconds : 1))
build=build/asan
failed=0

# run NAME SECONDS MAX_LEN: one fuzzer over its corpus folder, its log's summary printed.
run() {
  local name="$1" secs="$2" max_len="$3"
  local corpus="$build/fuzz/corpus_$name" log="$build/fuzz/$name.log" status=0
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=halt_on_error=1 \
    "$build/fuzz/$name" -max_total_time="$secs" -max_len="$max_len" -rss_limit_mb=4096 \
    -timeout=30 -print_final_stats=1 -artifact_prefix="$build/fuzz/artifacts/" "$corpus" \
    >"$log" 2>&1 || status=$?
  grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$log" | tail -n 40
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $name failed (status $status)"
    failed=1
  else
    echo "fuzz: $name found no crash in ${secs} s"
  fi
}

mkdir -p "$build/fuzz/artifacts" "$build/fuzz/corpus_decoder_fuzz" "$build/fuzz/corpus_http_request_fuzz"
"$build/fuzz/decoder_fuzz_seeds" "$build/fuzz/corpus_decoder_fuzz"
http_seeds="$build/fuzz/corpus_http_request_fuzz"
printf '\x05GET / HTTP/1.1\r\nHost: 127.0.0.1:5000\r\n\r\n' >"$http_seeds/seed_get"
printf '\x11POST /frame HTTP/1.1\r\nHost: h\r\nX-Orvix: t\r\nContent-Length: 26\r\n\r\n{"op":"live","base":null}\nGET /viewer.js HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n' \
  >"$http_seeds/seed_pipelined"

run decoder_fuzz "$decoder_seconds" 262144
run http_request_fuzz "$http_seconds" 16384
exit "$failed"
