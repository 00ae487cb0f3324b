#!/usr/bin/env bash
# Builds the web page into WEB (default build-web/page): the libraries first
# (tools/web/build_libs.sh, cached), then the app with emcc, using the assets
# of the native tree NATIVE (default build), which must be built already.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
WEB="${WEB:-$ROOT/build-web}"
NATIVE="${NATIVE:-$ROOT/build}"
JOBS="${JOBS:-$(nproc)}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
# The library cache lives outside the clone; without the right to make the
# system's cache folder, the user's own is used.
if [ -z "${CM_WEB_CACHE:-}" ]; then
  if ! mkdir -p /var/cache/crittermath-web 2>/dev/null || [ ! -w /var/cache/crittermath-web ]; then
    export CM_WEB_CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/crittermath-web"
  fi
fi
PREFIX="$("$ROOT/tools/web/build_libs.sh")"
EMDIR="$(dirname "$(readlink -f "$(command -v emcc)")")"
TOOLCHAIN="$EMDIR/cmake/Modules/Platform/Emscripten.cmake"
[ -f "$TOOLCHAIN" ] || TOOLCHAIN=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
cmake -S "$ROOT" -B "$WEB" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_CROSSCOMPILING_EMULATOR="$ROOT/tools/web/node_emulator.sh" \
  -DCM_WEB_PREFIX="$PREFIX" -DCM_ASSET_DIR="$(cd "$NATIVE" && pwd)/assets" >/dev/null
cmake --build "$WEB" -j "$JOBS"
