#!/usr/bin/env bash
# Runs every test of a configured and built tree (default: build/).
set -euo pipefail
BUILD=${1:-build}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
JOBS=${JOBS:-$(nproc)}
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" --timeout 600
