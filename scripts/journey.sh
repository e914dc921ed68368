#!/usr/bin/env bash
# Builds the program and walks through an operator's whole journey with it, end
# to end through the accessibility tree, leaving a picture of every step in
# screenshots/journey/ (or the folder given) for a person to look at.
#
#   scripts/journey.sh [OUTPUT]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/utf8-locale.sh"
output="${1:-$root/screenshots/journey}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
"$root/tests/e2e/run_journey.sh" "${TAMSO_BUILD_DIR:-$root/build}" "$output"
