#!/usr/bin/env bash
# The browser link's figures against the desktop viewer's on the same host, in one run: a
# 1920 x 1080 monitor share (the real host library on a private Xvfb) with 1 % of it (one
# 192 x 108 rectangle) changing; for chromium headless on the browser link and for the
# desktop viewer's protocol over TLS decoding with liborvix_web.so: the time from a change
# on the X screen to its picture (in the canvas / decoded), and the pictures per second that
# show a new change while the rectangle changes every 16 ms.
# Usage: bench/web_browser.sh [BUILD_DIR] (default build/release, with emscripten).
set -euo pipefail
cd "$(dirname "$0")/.."
build="$(realpath "${1:-build/release}")"
node bench/web_browser_bench.mjs "$build/tests/web/web_share_host" \
  "$build/velmora/liborvix_windows.so"
