#!/usr/bin/env bash
# Runs the benchmarks of a built tree (default: build/) headless.
set -euo pipefail
BUILD=${1:-build}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export CM_ASSETS="$(cd "$BUILD" && pwd)/assets"
for b in "$BUILD"/bench/*; do
  [ -x "$b" ] && [ -f "$b" ] || continue
  echo "== $(basename "$b")"
  "$b"
done
