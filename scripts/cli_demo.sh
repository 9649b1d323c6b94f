#!/usr/bin/env bash
# The agent tools by hand: builds the release preset, starts a synthetic invited PC
# (orvix-ai-host) in the background, takes one observation of its window with orvix-cli,
# writing the picture as a PNG file (screen.png, or the path given), and stops the host again.
set -euo pipefail
cd "$(dirname "$0")/.."
png="${1:-screen.png}"

bash scripts/setup.sh
cmake --preset release
cmake --build --preset release -j "$(nproc)" --target orvix-ai-host orvix-cli

# The host prints its invitation line and serves until its standard input ends. The line
# carries the session token: it goes straight from the host to orvix-cli, never to the screen.
coproc HOST { exec build/release/src/standin/orvix-ai-host; }
host_pid=$HOST_PID
trap 'kill "$host_pid" 2>/dev/null || true' EXIT
IFS= read -r invitation <&"${HOST[0]}"

printf '%s\n' "$invitation" | build/release/src/tools/cli/orvix-cli --invite-stdin observe "$png"
unset invitation

eval "exec ${HOST[1]}>&-"  # end of the host's input: it stops
wait "$host_pid" || true
trap - EXIT
echo "PNG written to $(realpath "$png")"
