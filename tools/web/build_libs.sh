#!/usr/bin/env bash
# Builds the libraries the web page links (SDL2 and its image, mixer and ttf
# libraries, zlib, libpng, freetype, libogg, libvorbis, Box2D, nlohmann/json)
# with emcc from Debian's source packages, into a cache folder outside the
# clone keyed by this script and the emcc version, so a second run (or a CI run
# that keeps the folder) builds nothing.
#
#   tools/web/build_libs.sh            prints the prefix (builds it when missing)
#   CM_WEB_CACHE=DIR                   where the prefixes live
#                                      (default /var/cache/crittermath-web)
set -euo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
CACHE="${CM_WEB_CACHE:-/var/cache/crittermath-web}"
JOBS="${JOBS:-$(nproc)}"
# sed reads the whole banner: a reader that left after the first line would
# break emcc's pipe, and pipefail would end the build.
EMVER="$(emcc --version | sed -n 1p)"
KEY="$( (cat "$0"; echo "$EMVER") | sha256sum | cut -c1-16)"
PREFIX="$CACHE/$KEY"
if [ -f "$PREFIX/.done" ]; then echo "$PREFIX"; exit 0; fi

log() { echo "build_libs: $*" >&2; }
mkdir -p "$CACHE"
rm -rf "$PREFIX" "$PREFIX.src"
mkdir -p "$PREFIX" "$PREFIX.src"
SRC="$PREFIX.src"
START=$(date +%s)

export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
EMU="$HERE/node_emulator.sh"
TOOLCHAIN="$(dirname "$(readlink -f "$(command -v emcc)")")/cmake/Modules/Platform/Emscripten.cmake"
[ -f "$TOOLCHAIN" ] || TOOLCHAIN=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake
FLAGS="-O2 -fexceptions"

# Unpacks a Debian source package (with Debian's patches) and prints its folder.
fetch() {
  (cd "$SRC" && apt-get source -qq "$1" >/dev/null 2>&1) || {
    log "apt-get source $1 failed: run ./setup.sh web (it adds the deb-src lines)"; exit 1; }
  find "$SRC" -maxdepth 1 -mindepth 1 -type d -name "$2*" | head -1
}

cm() {  # cm SRC_DIR BUILD_NAME [cmake args...]
  local dir="$1" name="$2"; shift 2
  cmake -S "$dir" -B "$SRC/build-$name" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_CROSSCOMPILING_EMULATOR="$EMU" \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" \
    -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@" >"$SRC/$name.log" 2>&1 \
    || { tail -30 "$SRC/$name.log" >&2; exit 1; }
  cmake --build "$SRC/build-$name" -j "$JOBS" >>"$SRC/$name.log" 2>&1 \
    && cmake --install "$SRC/build-$name" >>"$SRC/$name.log" 2>&1 \
    || { tail -30 "$SRC/$name.log" >&2; exit 1; }
  log "$name done ($(( $(date +%s) - START )) s)"
}

# zlib: its own configure (the CMake build fails on Debian's source).
Z=$(fetch zlib zlib)
(cd "$Z" && CFLAGS="$FLAGS" emconfigure ./configure --static --prefix="$PREFIX" >"$SRC/zlib.log" 2>&1 \
  && emmake make -j "$JOBS" install >>"$SRC/zlib.log" 2>&1) || { tail -30 "$SRC/zlib.log" >&2; exit 1; }
log "zlib done"

ZL=(-DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include")
cm "$(fetch libpng1.6 libpng)" png "${ZL[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
   -DPNG_EXECUTABLES=OFF -DPNG_BUILD_ZLIB=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
# freetype on our zlib (its own copy would clash with it at the link).
cm "$(fetch freetype freetype)" freetype "${ZL[@]}" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
   -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cm "$(fetch libogg libogg)" ogg -DBUILD_TESTING=OFF -DINSTALL_DOCS=OFF
cm "$(fetch libvorbis libvorbis)" vorbis -DOGG_ROOT="$PREFIX" -DOGG_INCLUDE_DIR="$PREFIX/include" \
   -DOGG_LIBRARY="$PREFIX/lib/libogg.a" -DBUILD_TESTING=OFF
cm "$(fetch libsdl2 libsdl2)" sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_THREADS=OFF
cm "$(fetch libsdl2-image libsdl2-image)" sdl2image "${ZL[@]}" -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_VENDORED=OFF \
   -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_BACKEND_STB=OFF -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=OFF \
   -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
   -DPNG_LIBRARY="$PREFIX/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$PREFIX/include"
cm "$(fetch libsdl2-mixer libsdl2-mixer)" sdl2mixer -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF \
   -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VORBIS=VORBISFILE -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF \
   -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_MP3=OFF
cm "$(fetch libsdl2-ttf libsdl2-ttf)" sdl2ttf -DSDL2TTF_SAMPLES=OFF -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
   -DFREETYPE_LIBRARY="$PREFIX/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$PREFIX/include/freetype2"
cm "$(fetch box2d box2d)" box2d -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
cm "$(fetch nlohmann-json3 nlohmann-json)" json -DJSON_BuildTests=OFF -DJSON_Install=ON

rm -rf "$SRC"
echo "$EMVER" > "$PREFIX/.done"
log "all libraries in $PREFIX ($(( $(date +%s) - START )) s)"
echo "$PREFIX"
