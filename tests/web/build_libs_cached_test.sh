#!/usr/bin/env bash
# The web libraries' build finds its cached prefix and prints it, whatever
# emcc prints after the first line of its version: an emcc whose banner goes
# on well past a pipe's buffer (as a real one may, when it writes the rest
# after a reader of the first line has gone) must not fail the build.
set -euo pipefail
SCRIPT="$(cd "$(dirname "$0")/../.." && pwd)/tools/web/build_libs.sh"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

mkdir -p "$WORK/bin"
cat > "$WORK/bin/emcc" <<'FAKE'
#!/usr/bin/env bash
[ "${1:-}" = "--version" ] || exit 2
echo "emcc (Emscripten gcc/clang-like replacement) 9.9.9"
# A long banner: far more than a pipe holds once its reader has left.
for i in $(seq 1 20000); do echo "banner line $i of the version text"; done
FAKE
chmod +x "$WORK/bin/emcc"

# The prefix the script keys on this version, made ready beforehand.
EMVER="emcc (Emscripten gcc/clang-like replacement) 9.9.9"
KEY="$( (cat "$SCRIPT"; echo "$EMVER") | sha256sum | cut -c1-16)"
mkdir -p "$WORK/cache/$KEY"
touch "$WORK/cache/$KEY/.done"

out="$(PATH="$WORK/bin:$PATH" CM_WEB_CACHE="$WORK/cache" bash "$SCRIPT")" || {
  echo "build_libs.sh failed (exit $?) on an emcc with a long version banner"; exit 1; }
[ "$out" = "$WORK/cache/$KEY" ] || { echo "build_libs.sh printed '$out', not the cached prefix $WORK/cache/$KEY"; exit 1; }
echo "cached prefix found: $out"
