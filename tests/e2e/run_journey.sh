#!/usr/bin/env bash
# Runs the operator journey against a build folder under its own virtual display
# and accessibility bus; the pictures and the program's output go to OUTPUT.
#
#   tests/e2e/run_journey.sh BUILD_DIR OUTPUT [--keep-home]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../../scripts/utf8-locale.sh"
build_dir="$(cd "$1" && pwd)"
output="$2"
shift 2
mkdir -p "$output"
# Debian's interpreter: it is the one that sees python3-pyatspi.
exec xvfb-run -a -s "-screen 0 1280x800x24" \
  dbus-run-session -- /usr/bin/python3 "$here/journey.py" \
  --build-dir "$build_dir" --output "$output" "$@"
