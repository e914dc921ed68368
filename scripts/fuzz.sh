#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang into build-fuzz/ (or
# $TAMSO_FUZZ_BUILD_DIR) and runs each one from its seed corpus.
#
#   scripts/fuzz.sh            a short bounded run of every target (the test command's)
#   scripts/fuzz.sh --long     a longer local run: 10 minutes per target, or
#                              $TAMSO_FUZZ_SECONDS
# New inputs found are kept in build-fuzz/corpus/<target>/ for the next run.
#   scripts/fuzz.sh --long xlsx_reader   the same for one target
#
# A crash stops the script; the input that caused it is left as
# build-fuzz/crash-*/<target>-* (add it to the unit tests with the fix).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TAMSO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${TAMSO_FUZZ_SECONDS:-6}"
if [ "${1:-}" = "--long" ]; then
  seconds="${TAMSO_FUZZ_SECONDS:-600}"
  shift
fi
only="${1:-}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="${TAMSO_FUZZ_CXX:-clang++}" -DTAMSO_FUZZ=ON >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

export ASAN_OPTIONS="${TAMSO_FUZZ_ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${TAMSO_FUZZ_UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
export QT_QPA_PLATFORM=offscreen
crash_dir="$build_dir/crash-$(date +%Y%m%dT%H%M%S)"
mkdir -p "$crash_dir"
for fuzzer in "$build_dir"/fuzz/fuzz_*; do
  name="$(basename "$fuzzer")"
  name="${name#fuzz_}"
  [ -n "$only" ] && [ "$only" != "$name" ] && continue
  seeds="$root/tests/fuzz/corpus/$name"
  # New inputs go to a folder of the build (the first one), never into the
  # source tree.
  mkdir -p "$build_dir/corpus/$name"
  corpora=("$build_dir/corpus/$name" "$seeds")
  echo "fuzz: $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$crash_dir/$name-" -print_final_stats=0 "${corpora[@]}" 2>"$crash_dir/$name.log" || {
    tail -n 60 "$crash_dir/$name.log"
    echo "fuzz: $name failed; see $crash_dir" >&2
    exit 1
  }
  grep -E "^(#[0-9]+ *DONE|Done [0-9]+ runs)" "$crash_dir/$name.log" | tail -n 1 || true
done
rm -rf "$crash_dir"
