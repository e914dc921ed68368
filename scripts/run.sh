#!/usr/bin/env bash
# Installs what is missing, builds, and starts TamsoDozi.
#
# Linux has no real stack, so the program runs against the bundled simulators:
# `sc` is found first on PATH, and the simulated stack keeps its state in
# ~/.local/share/TamsoDozi/simulator/ unless TAMSO_SIM_STATE says otherwise.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build_dir="${TAMSO_BUILD_DIR:-$root/build}"
if [ "$(uname -s)" = "Linux" ]; then
  export PATH="$build_dir/testbed:$PATH"
  state_dir="${XDG_DATA_HOME:-$HOME/.local/share}/TamsoDozi/simulator"
  mkdir -p "$state_dir"
  export TAMSO_SIM_STATE="${TAMSO_SIM_STATE:-$state_dir/simulator_state.json}"
fi
exec "$build_dir/bin/tamso_dozi" "$@"
