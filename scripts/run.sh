#!/usr/bin/env bash
# Installs what is missing, builds, and starts TamsoDozi.
#
# Linux has no real stack, so the program runs against the bundled simulators:
# `sc` is found first on PATH, and the simulated stack keeps its state in
# ~/.local/share/TamsoDozi/simulator/ unless TAMSO_SIM_STATE says otherwise.
# Starting "tamso-core" there runs the core service simulator (testbed/README.md).
# Tool packages come from the local release server of testbed/, started here
# on a free loopback port and stopped when the program ends, unless
# TAMSO_SETTINGS_INI already names a settings file; so do a local MQTT broker
# and a few simulated panels, to which the demo reports for its fleet view.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/utf8-locale.sh"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
build_dir="${TAMSO_BUILD_DIR:-$root/build}"
if [ "$(uname -s)" = "Linux" ]; then
  export PATH="$build_dir/testbed:$PATH"
  state_dir="${XDG_DATA_HOME:-$HOME/.local/share}/TamsoDozi/simulator"
  mkdir -p "$state_dir"
  export TAMSO_SIM_STATE="${TAMSO_SIM_STATE:-$state_dir/simulator_state.json}"
  # Starting tamso-core runs the GraphQL core service simulator on its port.
  export TAMSO_SIM_CORE_SERVICE="${TAMSO_SIM_CORE_SERVICE:-1}"

  if [ -z "${TAMSO_SETTINGS_INI:-}" ]; then
    . "$root/scripts/release-server.sh"
    start_release_server "$build_dir"
    port="$RELEASE_SERVER_PORT"

    # The user's own settings, with the release repository replaced.
    . "$root/scripts/user-settings.sh"
    settings="$state_dir/demo-settings.ini"
    write_settings_with "$settings" releaseRepositoryBaseUrl "http://127.0.0.1:$port"
    export TAMSO_SETTINGS_INI="$settings"
    echo "Tool packages come from http://127.0.0.1:$port (settings: $settings)"

    # The fleet view shows this panel and a few simulated ones of a local broker.
    . "$root/scripts/fleet-demo.sh"
    start_fleet_demo "$build_dir" "$state_dir"
    for setting in fleetReportingEnabled=true fleetBrokerAddress="mqtt://127.0.0.1:$FLEET_BROKER_PORT" fleetSiteName=demo-site; do
      write_settings_with "$settings.new" "${setting%%=*}" "${setting#*=}" "$settings" && mv "$settings.new" "$settings"
    done
    echo "The fleet reports to mqtt://127.0.0.1:$FLEET_BROKER_PORT (site demo-site)"
  fi
fi
"$build_dir/bin/tamso_dozi" "$@"
