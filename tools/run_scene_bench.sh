#!/usr/bin/env bash
# Plays every scene of the app headless at 1280x720 and prints the scene table
# (logic and render time per frame, draw calls, scene change time, start-up,
# memory). Usage: tools/run_scene_bench.sh [BUILD] [--seed N] [--seconds S] [--json FILE]
set -euo pipefail
BUILD=${1:-build}
shift || true
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export CM_ASSETS="$(cd "$BUILD" && pwd)/assets"
exec "$BUILD/bench/scenes_bench" "$@"
