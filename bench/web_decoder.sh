#!/usr/bin/env bash
# The WebAssembly decoder's 1% patch decode time against the native library's, in one run,
# at 1920 x 1080 and 3840 x 2160. Usage: bench/web_decoder.sh [BUILD_DIR] (default
# build/release, built with its benchmarks and emscripten).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in "1920 1080" "3840 2160"; do
  read -r w h <<<"$size"
  "$build/bench/web_decoder_chain" "$w" "$h" 40 "$work/chain"
  node bench/web_decoder_bench.mjs "$work/chain" "$build/velmora/web/orvix_web.wasm" \
    "$PWD/$build/velmora/web/orvix_decoder.mjs"
done
