#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang into build-fuzz/ (or
# $TAMSO_FUZZ_BUILD_DIR) and runs each one, as a ctest test labelled "fuzz",
# from its seed corpus.
#
#   scripts/fuzz.sh                      a short bounded run of every target (the test command's)
#   scripts/fuzz.sh --long               a longer local run: 10 minutes per target, or
#                                        $TAMSO_FUZZ_SECONDS
#   scripts/fuzz.sh --long xlsx_reader   the same for one target
#
# New inputs found are kept in build-fuzz/corpus/<target>/ for the next run.
# A crash fails the run; the input that caused it is left as
# build-fuzz/crash/<target>-* (add it to the unit tests with the fix). Once
# built, `ctest --test-dir build-fuzz -L fuzz` runs the same tests again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/utf8-locale.sh"
build_dir="${TAMSO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${TAMSO_FUZZ_SECONDS:-6}"
if [ "${1:-}" = "--long" ]; then
  seconds="${TAMSO_FUZZ_SECONDS:-600}"
  shift
fi
only="${1:-}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER="${TAMSO_FUZZ_CXX:-clang++}" -DTAMSO_FUZZ=ON -DTAMSO_FUZZ_SECONDS="$seconds" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

selection=()
[ -n "$only" ] && selection=(-R "^fuzz_${only}\$")
ctest --test-dir "$build_dir" -L fuzz "${selection[@]}" --output-on-failure --parallel "$(nproc)"
