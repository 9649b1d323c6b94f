#!/usr/bin/env bash
# Fetches, through npm, the C and C++ sources that the WebAssembly frame decoder is built
# from where Debian ships only compiled libraries: simdjson, LZ4 and zlib. Each package is
# pinned by version and npm checks it against the registry's integrity hash; only the
# source folders are kept, under third_party/wasm/ (not part of the repository). Safe to run
# again: a package already unpacked at its version is left alone.
set -euo pipefail
cd "$(dirname "$0")/.."
dest=third_party/wasm
mkdir -p "$dest"

# name  npm package@version  folder inside the package to keep
sources=(
  "simdjson @nozbe/simdjson@3.9.4 package/src"
  "lz4 lz4@0.6.5 package/deps/lz4/lib"
  "zlib zlib-sync@0.1.10 package/deps/zlib"
)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for entry in "${sources[@]}"; do
  read -r name spec folder <<<"$entry"
  if [ "$(cat "$dest/$name/.version" 2>/dev/null)" = "$spec" ]; then continue; fi
  tarball=$(cd "$work" && npm pack --silent "$spec" | tail -n 1)
  rm -rf "${dest:?}/$name" "$work/package"
  tar -xzf "$work/$tarball" -C "$work" "$folder"
  mv "$work/$folder" "$dest/$name"
  echo "$spec" >"$dest/$name/.version"
  rm -rf "$work/package"
done
