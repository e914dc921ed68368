#!/usr/bin/env bash
# Cross-builds the Windows layer (tests/windows) with mingw-w64 into
# build-windows/ (or $TAMSO_WINDOWS_BUILD_DIR) and runs its tests under Wine
# through ctest. scripts/install-deps.sh installs what it needs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/utf8-locale.sh"
build_dir="${TAMSO_WINDOWS_BUILD_DIR:-$root/build-windows}"
runner="$root/scripts/wine-run.sh"
warnings_as_errors=OFF
[ "${CI:-}" = "true" ] && warnings_as_errors=ON

cmake -S "$root/tests/windows" -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Debug -DTAMSO_WARNINGS_AS_ERRORS="$warnings_as_errors" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"

# One warm Wine server for the whole run; Wine's processes end with it.
trap '"$runner" --stop' EXIT
"$runner" --start
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 300
