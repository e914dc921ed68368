# Sourced by the run command: a site broker for the fleet view of the demo.
#
#   start_fleet_demo BUILD_DIR STATE_DIR
#
# starts Debian's mosquitto on a free loopback port with a configuration of
# its own in STATE_DIR, and a few simulated panels of the site "demo-site"
# reporting to it (testbed/README.md); sets FLEET_BROKER_PORT. Both stop when
# the calling script exits.
start_fleet_demo() {
  local build_dir="$1" state_dir="$2" mosquitto
  mosquitto="$(command -v mosquitto || echo /usr/sbin/mosquitto)"
  FLEET_BROKER_PORT="$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  cat >"$state_dir/fleet-broker.conf" <<CONF
listener $FLEET_BROKER_PORT 127.0.0.1
allow_anonymous true
persistence false
user $(id -un)
CONF
  "$mosquitto" -c "$state_dir/fleet-broker.conf" >"$state_dir/fleet-broker.log" 2>&1 &
  fleet_broker_pid=$!
  "$build_dir/testbed/tamso_fleet_panels" --broker "mqtt://127.0.0.1:$FLEET_BROKER_PORT" --site demo-site \
    --panels 4 --host-prefix demo-panel --change-ms 15000 >"$state_dir/fleet-panels.log" 2>&1 &
  fleet_panels_pid=$!
  # Stop both with whatever the caller already stops on exit.
  local previous
  previous="$(trap -p EXIT)"
  previous="${previous#trap -- \'}"
  previous="${previous%\' EXIT}"
  trap "kill \"\$fleet_panels_pid\" \"\$fleet_broker_pid\" 2>/dev/null || true; $previous" EXIT
}
