#!/usr/bin/env bash
# Soak run (not part of the tests): starts TamsoDozi against the simulated
# stack with the home dashboard's status poll shortened, leaves it running
# and samples its resident memory and open file descriptors from /proc.
# At the end it says whether both stayed flat.
#
#   bench/soak.sh                  10 minutes, poll every second, a sample every 10 s
#   TAMSO_SOAK_SECONDS=3600 TAMSO_SOAK_POLL_MS=500 bench/soak.sh
#
# The program opens on the screen its stored state leads to: to soak the home
# dashboard, install the simulated stack once with scripts/run.sh (same
# TAMSO_SIM_STATE and user settings) so that the next start lands on "/home".
# The plain build in build/ (or $TAMSO_BUILD_DIR) is used; it is built if missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${TAMSO_BUILD_DIR:-$root/build}"
seconds="${TAMSO_SOAK_SECONDS:-600}"
poll_ms="${TAMSO_SOAK_POLL_MS:-1000}"
every="${TAMSO_SOAK_SAMPLE_SECONDS:-10}"
# Allowed growth from the first samples (after warm-up) to the last ones.
rss_slack_kb="${TAMSO_SOAK_RSS_SLACK_KB:-8192}"
fd_slack="${TAMSO_SOAK_FD_SLACK:-2}"

[ -x "$build_dir/bin/tamso_dozi" ] || TAMSO_BUILD_DIR="$build_dir" "$root/scripts/build.sh"

state_dir="${XDG_DATA_HOME:-$HOME/.local/share}/TamsoDozi/simulator"
mkdir -p "$state_dir"
export PATH="$build_dir/testbed:$PATH"
export TAMSO_SIM_STATE="${TAMSO_SIM_STATE:-$state_dir/simulator_state.json}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

# The user's settings with the poll period replaced.
. "$root/scripts/user-settings.sh"
settings="$(mktemp --suffix=.ini)"
write_settings_with "$settings" homeStatusPollIntervalMs "$poll_ms" "${TAMSO_SETTINGS_INI:-$user_settings_file}"
export TAMSO_SETTINGS_INI="$settings"

"$build_dir/bin/tamso_dozi" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -f "$settings"' EXIT

rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }
fd_count() { find "/proc/$pid/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l; }

echo "soak: pid $pid, ${seconds}s, poll every ${poll_ms} ms, a sample every ${every}s"
printf '%8s %10s %5s\n' seconds rss_kb fds
rss=()
fds=()
for ((elapsed = 0; elapsed <= seconds; elapsed += every)); do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "soak: the program ended after ${elapsed}s" >&2
    exit 1
  fi
  r="$(rss_kb)"
  f="$(fd_count)"
  rss+=("$r")
  fds+=("$f")
  printf '%8d %10d %5d\n' "$elapsed" "$r" "$f"
  if [ "$elapsed" -lt "$seconds" ]; then sleep "$every"; fi
done

# The first fifth is warm-up; its last sample is compared with the average of
# the last fifth. A status query holds a few pipes while it runs, so a sample
# may catch descriptors that are gone a moment later: a leak shows as a rising
# floor, so the lowest count of the last fifth is compared with the lowest
# of the fifth after warm-up.
count="${#rss[@]}"
fifth=$((count / 5 > 0 ? count / 5 : 1))
base_rss="${rss[$fifth]:-${rss[0]}}"
sum=0
for ((i = count - fifth; i < count; i++)); do sum=$((sum + rss[i])); done
end_rss=$((sum / fifth))
min_after_warmup="${fds[$fifth]:-${fds[0]}}"
for ((i = fifth; i < 2 * fifth && i < count; i++)); do
  if [ "${fds[i]}" -lt "$min_after_warmup" ]; then min_after_warmup="${fds[i]}"; fi
done
min_at_end="${fds[$((count - 1))]}"
for ((i = count - fifth; i < count; i++)); do
  if [ "${fds[i]}" -lt "$min_at_end" ]; then min_at_end="${fds[i]}"; fi
done

verdict=0
if [ "$end_rss" -le $((base_rss + rss_slack_kb)) ]; then
  echo "soak: memory flat (${base_rss} kB after warm-up, ${end_rss} kB at the end)"
else
  echo "soak: memory GREW from ${base_rss} kB to ${end_rss} kB"
  verdict=1
fi
if [ "$min_at_end" -le $((min_after_warmup + fd_slack)) ]; then
  echo "soak: descriptors flat (at least ${min_after_warmup} after warm-up, at least ${min_at_end} at the end)"
else
  echo "soak: descriptors GREW from ${min_after_warmup} to ${min_at_end} at the least"
  verdict=1
fi
exit "$verdict"
