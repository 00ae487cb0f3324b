#!/usr/bin/env bash
# Builds the fuzz targets of the file loaders (saved tables, skeletons, recipes) (clang, libFuzzer, ASan,
# UBSan) if needed and runs each for a bounded time from a copy of its seed
# corpus, so fuzz/corpus/ in the repository is never modified.
#
#   tools/run_fuzz.sh [SECONDS] [TARGET...]
#     SECONDS  time per target (default 30, or $FUZZ_TIME)
#     TARGET   settings_fuzz, progress_fuzz, skeleton_fuzz, recipe_fuzz, tabla2048_fuzz,
#              journal_fuzz, profiles_fuzz (default: all)
#   BUILD=dir  fuzz build folder (default: build-fuzz beside the sources)
#   JOBS=n     parallel fuzzing jobs per target (default 1)
#   FUZZ_SEED=n  libFuzzer's random seed; under CI (CI set) it defaults to 1, so a
#              CI run repeats the same search and a landing cannot fail on the luck
#              of the draw; elsewhere each run draws a new seed and searches afresh
#
# Exits non-zero when a target crashes, hits a sanitizer report or an
# invariant, or leaks; the input that did it is saved as
# <build>/fuzz/artifacts/<target>/crash-* (or leak-*, timeout-*, oom-*).
set -euo pipefail

SRC="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${BUILD:-$SRC/build-fuzz}"
TIME="${1:-${FUZZ_TIME:-30}}"
shift || true
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(settings_fuzz progress_fuzz skeleton_fuzz recipe_fuzz tabla2048_fuzz journal_fuzz profiles_fuzz)
JOBS="${JOBS:-1}"
SEED="${FUZZ_SEED:-}"
[ -n "$SEED" ] || [ -z "${CI:-}" ] || SEED=1
case "$SEED" in
  *[!0-9]*) echo "run_fuzz: FUZZ_SEED must be a whole number, got '$SEED'" >&2; exit 2 ;;
esac

case "$TIME" in
  ''|*[!0-9]*) echo "run_fuzz: time must be whole seconds, got '$TIME'" >&2; exit 2 ;;
esac

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$SRC" -B "$BUILD" -DCM_FUZZ=ON -DCM_TESTS=OFF -DCM_ASSETS=OFF
fi
cmake --build "$BUILD" -j"$(nproc)" --target "${TARGETS[@]}"

# Scratch documents directories of the targets, removed whatever happens.
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base="${TMPDIR:-/tmp}"
scratch="$(mktemp -d "$base/cm-run-fuzz-XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
export CM_FUZZ_TMPDIR="$scratch"

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
for t in "${TARGETS[@]}"; do
  bin="$BUILD/fuzz/$t"
  seeds="$SRC/fuzz/corpus/$t"
  work="$BUILD/fuzz/corpus/$t"
  artifacts="$BUILD/fuzz/artifacts/$t"
  [ -x "$bin" ] || { echo "run_fuzz: no target $bin" >&2; exit 2; }
  [ -d "$seeds" ] || { echo "run_fuzz: no seed corpus $seeds" >&2; exit 2; }
  # The working corpus keeps what earlier runs found; the seeds are added anew.
  mkdir -p "$work" "$artifacts"
  cp -f "$seeds"/* "$work"/
  log="$BUILD/fuzz/$t.log"
  echo "== $t: ${TIME}s (log: $log)"
  rc=0
  # Skeleton files are larger than tables; a recipe may render up to two minutes of sound.
  maxlen=8192 timeout=10
  case "$t" in
    skeleton_fuzz) maxlen=16384 ;;
    recipe_fuzz) maxlen=4096 timeout=30 ;;
  esac
  # The tables' targets take the tokens of their own tables as well as JSON's.
  dict="$SRC/fuzz/json.dict"
  case "$t" in
    settings_fuzz|progress_fuzz|tabla2048_fuzz|journal_fuzz)
      dict="$BUILD/fuzz/$t.dict"
      cat "$SRC/fuzz/json.dict" "$SRC/fuzz/tables.dict" >"$dict" ;;
  esac
  args=(-max_total_time="$TIME" -timeout="$timeout" -rss_limit_mb=2048 -max_len="$maxlen"
        -dict="$dict" -artifact_prefix="$artifacts/" -print_final_stats=1)
  [ -z "$SEED" ] || args+=(-seed="$SEED")
  if [ "$JOBS" -gt 1 ]; then
    args+=(-fork="$JOBS" -ignore_crashes=0)
  fi
  "$bin" "${args[@]}" "$work" >"$log" 2>&1 || rc=$?
  tail -n 12 "$log" | grep -E '^(stat::|#[0-9]+.*DONE|Done|==)' || true
  # Sanitizer reports can come without a non-zero exit in some modes: look too.
  if [ "$rc" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|invariant failed' "$log"; then
    echo "run_fuzz: $t FAILED (exit $rc); see $log and $artifacts/" >&2
    grep -E 'ERROR:|runtime error:|invariant failed|Test unit written' "$log" | head -n 10 >&2 || true
    status=1
  else
    echo "   $t: no crash"
  fi
done
exit $status
