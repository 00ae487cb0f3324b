#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Does nothing when they are all present already.
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libbox2d-dev nlohmann-json3-dev libvorbis-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  librsvg2-bin fonts-comfortaa fonts-sil-andika
  libgl1-mesa-dri libegl-mesa0 libgl1-mesa-dev
  clang libclang-rt-14-dev
  sox imagemagick espeak-ng
)
# `./setup.sh web`: what the web page needs besides: emscripten, node and npm,
# the system's Chromium for its tests, and Debian's source packages (a deb-src
# line for the same archive as the binary packages) for its libraries.
if [ "${1:-}" = "web" ]; then
  PKGS=(emscripten nodejs chromium dpkg-dev python3 librsvg2-bin)
  # Some node packages bring their own npm, which Debian's would conflict with.
  command -v npm >/dev/null 2>&1 || PKGS+=(npm)
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  SRC=/etc/apt/sources.list.d/crittermath-src.sources
  if ! grep -rqs "deb-src" /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null; then
    echo "setup: adding the deb-src lines of the Debian archive ($SRC)"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$SRC" >/dev/null
    else
      grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee /etc/apt/sources.list.d/crittermath-src.list >/dev/null
    fi
    $SUDO apt-get update -qq
  fi
fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "setup: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
