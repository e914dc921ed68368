#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-asan/ or $TAMSO_TEST_BUILD_DIR) and runs
# every test through ctest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/utf8-locale.sh"
"$root/scripts/install-deps.sh"
build_dir="${TAMSO_TEST_BUILD_DIR:-$root/build-asan}"
TAMSO_BUILD_DIR="$build_dir" TAMSO_SANITIZE=ON "$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
# Leaks fail the run; the report names where the memory was taken.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 600
# The Windows layer, cross-built and tested under Wine.
"$root/scripts/test-windows.sh"
# A short bounded fuzzing run of every parser of outside input (clang).
"$root/scripts/fuzz.sh"
