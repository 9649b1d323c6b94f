#!/usr/bin/env bash
# Runs the SDK end-to-end test: installs the pinned SDK into WORK_DIR (a build-tree
# directory, reused while package-lock.json is unchanged), then runs sdk_e2e.mjs there.
# usage: run.sh WORK_DIR ORVIX_MCP ORVIX_AI_HOST
# Exit 77 (skipped) when Node.js is not installed; scripts/setup.sh installs it.
set -euo pipefail

if [ "$#" -ne 3 ]; then
  echo "usage: run.sh WORK_DIR ORVIX_MCP ORVIX_AI_HOST" >&2
  exit 2
fi
work=$1
mcp=$2
host=$3
here=$(cd "$(dirname "$0")" && pwd)

if ! command -v node >/dev/null 2>&1; then
  echo "node is not installed: skipping the MCP SDK test (scripts/setup.sh installs it)"
  exit 77
fi

mkdir -p "$work"
cp "$here/package.json" "$here/package-lock.json" "$here/sdk_e2e.mjs" "$work/"
# npm ci when the installed tree is missing or was made from another lock file.
if ! cmp -s "$work/package-lock.json" "$work/node_modules/.orvix-lock" 2>/dev/null; then
  (cd "$work" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$work/package-lock.json" "$work/node_modules/.orvix-lock"
fi

cd "$work"
exec node sdk_e2e.mjs "$mcp" "$host"
