#!/usr/bin/env bash
# Builds TamsoDozi in release mode, runs every benchmark beside its floor or
# reference in one run and prints one table of figures and ratios.
#
#   bench/run.sh [--quick] [--only=SECTION,...]
#
# --quick runs fewer and shorter rounds (under two minutes once built);
# --only=fleet (or startup, idle, runner, kepware, sheet, store, stall) measures only those.
# The release build goes to build-release/ (or $TAMSO_BENCH_BUILD_DIR); the
# program's start-up and idle cost are measured under a virtual display.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/utf8-locale.sh"
build_dir="${TAMSO_BENCH_BUILD_DIR:-$root/build-release}"
measure_options=()
for argument in "$@"; do
  case "$argument" in
    --quick | --only=*) measure_options+=("$argument") ;;
    *) echo "usage: bench/run.sh [--quick] [--only=SECTION,...]" >&2; exit 2 ;;
  esac
done

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMSO_BUILD_BENCH=ON \
  -DTAMSO_SANITIZE=OFF >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target tamso_dozi testbed_programs bare_window \
  home_profile_setup runner_overhead_bench kepware_files_bench secure_store_bench fleet_view_bench ui_stall_bench

# The release server the program asks for tool packages, on a free loopback port.
. "$root/scripts/release-server.sh"
start_release_server "$build_dir"
port="$RELEASE_SERVER_PORT"

xvfb-run -a -s "-screen 0 1280x800x24" /usr/bin/python3 "$root/bench/measure.py" --root "$root" \
  --build "$build_dir" --release-url "http://127.0.0.1:$port" --figures "$build_dir/bench-figures.json" "${measure_options[@]}"
