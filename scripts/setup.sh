#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: apt-get skips what is already there. Works as root or through sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsimdjson-dev nlohmann-json3-dev
  libssl-dev libspng-dev liblz4-dev zlib1g-dev libisal-dev libdeflate-dev
  librust-blake3-dev b3sum
  qt6-base-dev qt6-base-dev-tools qcoro-qt6-dev libgl-dev
  libxcb1-dev libxcb-shm0-dev libxcb-xtest0-dev libxcb-randr0-dev libxcb-xfixes0-dev libx11-dev
  libxcb-xkb-dev libxcb-composite0-dev libxcb-damage0-dev x11-xkb-utils xvfb openbox
  libatspi2.0-dev at-spi2-core libpulse-dev pulseaudio dbus fonts-roboto fonts-noto-cjk
  emscripten chromium
)

# Node.js and npm for the MCP SDK end-to-end test; a Node already on PATH (a newer one from
# outside Debian, say) is used as it is.
if ! command -v node >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The WebAssembly frame decoder's sources that Debian ships compiled only (through npm).
bash "$(dirname "$0")/web_sources.sh"
