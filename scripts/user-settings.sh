# Sourced by the scripts that start the program with one setting of their own
# (the run command, the soak).
#
#   write_settings_with OUTPUT KEY VALUE [FROM]
#
# writes to OUTPUT the settings in FROM (default: the user's own settings
# file) with KEY set to VALUE.
user_settings_file="${XDG_CONFIG_HOME:-$HOME/.config}/TamsoDozi/TamsoDozi.ini"

write_settings_with() {
  local output="$1" key="$2" value="$3" from="${4:-$user_settings_file}"
  {
    echo "$key=$value"
    if [ -f "$from" ]; then grep -v "^$key=" "$from" || true; fi
  } >"$output"
}
