#!/usr/bin/env bash
# Installs every Debian package that building, testing and benchmarking TamsoDozi needs.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6opengl6-dev libgl-dev
  qcoro-qt6-dev
  libtomlplusplus-dev nlohmann-json3-dev
  libzip-dev zipcmp zipmerge ziptool
  libxlsxwriter-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 ccache
  # A virtual display for screenshots and the end-to-end test.
  xvfb xauth x11-utils xdotool imagemagick
  # The end-to-end journey: the accessibility bus, its Python client and a notification area.
  dbus dbus-bin at-spi2-core python3-pyatspi trayer
  # The Windows layer: cross-built with mingw-w64, tested under Wine.
  g++-mingw-w64-x86-64 wine wine64 googletest
  # The core service simulator: Node's HTTP server with the reference GraphQL implementation.
  nodejs node-graphql
  # Benchmarks: the spreadsheet reference reader and the profiler.
  python3-openpyxl valgrind
  # Fuzzing the parsers of outside input: clang with the libFuzzer runtime.
  clang libclang-rt-dev
  # Fleet reporting: the MQTT client library; a broker, its clients and a CA for the tests and the demo.
  libmosquitto-dev mosquitto mosquitto-clients openssl
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
  "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
