#!/usr/bin/env bash
# Installs what is missing, builds, and starts TamsoDozi.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build_dir="${TAMSO_BUILD_DIR:-$root/build}"
exec "$build_dir/bin/tamso_dozi" "$@"
