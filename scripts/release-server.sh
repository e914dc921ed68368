# Sourced by the scripts that run the program against the local release
# server of testbed/ (the run command and the benchmarks).
#
#   start_release_server BUILD_DIR
#
# starts the server on a free loopback port, sets RELEASE_SERVER_PORT, and
# stops the server when the calling script exits.
start_release_server() {
  local build_dir="$1"
  release_server_port_file="$(mktemp)"
  "$build_dir/testbed/tamso_release_server" --port 0 --mode slow >"$release_server_port_file" &
  release_server_pid=$!
  trap 'kill "$release_server_pid" 2>/dev/null || true; rm -f "$release_server_port_file"' EXIT
  for _ in $(seq 100); do
    [ -s "$release_server_port_file" ] && break
    sleep 0.1
  done
  RELEASE_SERVER_PORT="$(head -n 1 "$release_server_port_file")"
  [ -n "$RELEASE_SERVER_PORT" ] || { echo "The release server did not start." >&2; exit 1; }
}
