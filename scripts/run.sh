#!/usr/bin/env bash
# Builds everything (release preset) and starts the desktop program Velmora from its program
# folder build/release/velmora/ on the user's display. Without a display it starts Velmora
# under a private Xvfb instead, says so, writes a screenshot of it to
# build/release/velmora-screenshot.png after a few seconds and ends both again.
#
#   bash scripts/run.sh               the home page
#   bash scripts/run.sh --view-host   a synthetic sharing PC on 127.0.0.1 (orvix-share-host),
#                                     viewed at once (ORVIX_URL)
set -euo pipefail
cd "$(dirname "$0")/.."

view_host=0
for arg in "$@"; do
  case "$arg" in
    --view-host) view_host=1 ;;
    *) echo "usage: bash scripts/run.sh [--view-host]" >&2; exit 2 ;;
  esac
done

bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)"
cmake --build --preset release -j "$(nproc)" --target orvix-share-host velmora-screenshot

build=build/release
folder=$build/velmora
if [ ! -f "$folder/data/app.so" ]; then
  echo "note: $folder/data/app.so is not built yet; Velmora will end with exit code 4" >&2
fi

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

if [ "$view_host" -eq 1 ]; then
  # The endpoint carries the share's token: it goes from the host into ORVIX_URL only.
  coproc HOST { exec "$build/src/standin/orvix-share-host"; }
  pids+=("$HOST_PID")
  IFS= read -r endpoint <&"${HOST[0]}"
  export ORVIX_URL="$endpoint"
  unset endpoint
  echo "Viewing the synthetic sharing host on 127.0.0.1"
fi

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting Velmora on display $DISPLAY"
  set +e
  "$folder/Velmora"
  code=$?
  set -e
  echo "Velmora ended with exit code $code"
  exit "$code"
fi

# No display: a private Xvfb of its own, a screenshot, and the end.
exec {display_fd}< <(Xvfb -displayfd 1 -screen 0 1280x900x24 -nolisten tcp 2>/dev/null)
pids+=("$!")
IFS= read -r number <&"$display_fd"
export DISPLAY=":$number"
echo "No display found: starting Velmora under Xvfb on $DISPLAY"
"$folder/Velmora" &
velmora_pid=$!
pids+=("$velmora_pid")
sleep "${VELMORA_SCREENSHOT_DELAY:-4}"
if ! kill -0 "$velmora_pid" 2>/dev/null; then
  set +e
  wait "$velmora_pid"
  echo "Velmora ended early with exit code $?" >&2
  exit 1
fi
shot=$build/velmora-screenshot.png
"$build/tests/shell/velmora-screenshot" "$shot"
echo "Screenshot written to $(realpath "$shot")"
