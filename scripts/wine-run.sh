#!/usr/bin/env bash
# Runs Windows test programs under Wine, for ctest (the Windows tests' emulator).
#
#   wine-run.sh PROGRAM.exe [ARGUMENTS...]  run one program, time-limited
#   wine-run.sh --start                     make the prefix, start a warm server
#   wine-run.sh --stop                      end the server and Wine's services
#
# The prefix lives in a temporary folder with a HOME of its own: Wine links the
# Documents folder into HOME, and what the tests write there must not land in
# the real home. It is made once, under a lock, and reused while the Wine
# version stays the same.
#
# Wine's server and services outlive the program that started them. They must
# never hold ctest's output pipe open (ctest would wait for them), so a program
# runs with its output sent to files, which are copied out once it has ended.
set -euo pipefail
. "$(dirname "$0")/utf8-locale.sh"

wine_root="${TAMSO_WINE_ROOT:-${TMPDIR:-/tmp}/tamso-wine-$(id -u)}"
run_timeout="${TAMSO_WINE_TIMEOUT:-300}"

export WINEPREFIX="$wine_root/prefix"
export HOME="$wine_root/home"
export WINEDEBUG=-all
# No .NET or HTML engine: their installers would ask to download them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME

# Makes the prefix unless a complete one for this Wine version exists. Parallel
# callers wait on the lock; a prefix left half-made is made again.
prepare_prefix() {
  mkdir -p -m 700 "$wine_root"
  if [ ! -O "$wine_root" ]; then
    echo "wine-run: $wine_root belongs to another user" >&2
    exit 1
  fi
  local version
  version="$(wine --version)"
  if [ "$(cat "$wine_root/ready" 2>/dev/null)" = "$version" ]; then
    # The Documents folder links to HOME: it must stay, whatever a test did.
    mkdir -p "$HOME"
    return 0
  fi
  (
    flock -w 600 9 || { echo "wine-run: timed out waiting for the prefix lock" >&2; exit 1; }
    [ "$(cat "$wine_root/ready" 2>/dev/null)" = "$version" ] && exit 0
    timeout 60 wineserver -k </dev/null >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX" "$HOME" "$wine_root/ready"
    mkdir -p "$HOME"
    local log="$wine_root/wineboot.log"
    if ! timeout 300 wine wineboot --init </dev/null >"$log" 2>&1 ||
      ! timeout 120 wineserver -w </dev/null >>"$log" 2>&1; then
      echo "wine-run: cannot make the Wine prefix, see $log" >&2
      exit 1
    fi
    echo "$version" >"$wine_root/ready"
  ) 9>"$wine_root/lock"
}

start_server() {
  prepare_prefix
  # Stays up between the tests and ends by itself two minutes after the last
  # one, should --stop never come. Its services start with the first program.
  timeout 60 wineserver -p120 </dev/null >/dev/null 2>&1 || true
  timeout 120 wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}

stop_server() {
  timeout 60 wineserver -k </dev/null >/dev/null 2>&1 || true
}

run_program() {
  prepare_prefix
  mkdir -p "$wine_root/output"
  local out err status=0
  out="$(mktemp "$wine_root/output/out.XXXXXX")"
  err="$(mktemp "$wine_root/output/err.XXXXXX")"
  timeout --kill-after=10 "$run_timeout" wine "$@" </dev/null >"$out" 2>"$err" || status=$?
  cat "$out"
  cat "$err" >&2
  rm -f "$out" "$err"
  if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "wine-run: $1 did not end within ${run_timeout}s" >&2
  fi
  return "$status"
}

case "${1:-}" in
--start) start_server ;;
--stop) stop_server ;;
"" | -*)
  echo "usage: wine-run.sh PROGRAM.exe [ARGUMENTS...] | --start | --stop" >&2
  exit 2
  ;;
*) run_program "$@" ;;
esac
