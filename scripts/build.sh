#!/usr/bin/env bash
# Configures and builds TamsoDozi into build/ (or $TAMSO_BUILD_DIR).
# TAMSO_SANITIZE=ON builds with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TAMSO_BUILD_DIR:-$root/build}"
warnings_as_errors=OFF
[ "${CI:-}" = "true" ] && warnings_as_errors=ON
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${TAMSO_BUILD_TYPE:-Debug}" \
  -DTAMSO_WARNINGS_AS_ERRORS="$warnings_as_errors" -DTAMSO_SANITIZE="${TAMSO_SANITIZE:-OFF}" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
