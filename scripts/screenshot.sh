#!/usr/bin/env bash
# Starts TamsoDozi as a new user would (an empty home folder, the bundled
# simulators, the local release server) under a virtual display and saves a
# picture of its window.
#
#   scripts/screenshot.sh [OUTPUT.png] [SECONDS]
#
# OUTPUT defaults to screenshots/first-start.png; SECONDS (default 8) is how
# long the program runs before the picture is taken.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
output="${1:-$root/screenshots/first-start.png}"
seconds="${2:-8}"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
mkdir -p "$(dirname "$output")"
output="$(cd "$(dirname "$output")" && pwd)/$(basename "$output")"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT

# Runs inside the virtual display: the program in the background, then the picture.
inner="$home/take.sh"
cat >"$inner" <<INNER
#!/usr/bin/env bash
set -euo pipefail
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
"$root/scripts/run.sh" >"$home/program.log" 2>&1 &
program=\$!
window=\$(timeout 120 xdotool search --sync --name '^tamso_dozi\$' | head -n 1)
sleep "$seconds"
import -window "\$window" "$output"
pkill -P "\$program" || true
kill "\$program" 2>/dev/null || true
INNER
chmod +x "$inner"
xvfb-run -a -s "-screen 0 1280x800x24" "$inner"
echo "Saved $output"
