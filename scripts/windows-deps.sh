#!/usr/bin/env bash
# Builds the Windows x86-64 libraries the program links (mingw-w64, POSIX
# threads), once per machine, into
#   ${TAMSO_WINDOWS_DEPS:-~/.cache/tamso-dozi/windows-deps-<hash>}/prefix
# where <hash> covers the source versions, the compiler and the build flags.
# Sources: Debian 12's source packages (apt-get source, Debian's patches
# applied); QCoro and Qt SVG from a pinned download checked by SHA-256, or the
# same files from --sources DIR; toml++ from Debian's headers.
#
#   scripts/windows-deps.sh [--sources DIR] [--jobs N]
#
# Each stage prints its time and leaves a stamp when it succeeds; a re-run
# skips the stamped stages. Needs root (or sudo) for apt-get: it enables
# deb-src and installs the Debian packages it uses.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
sources_dir="$root/../shared/third-party"
jobs="$(nproc)"

while [ $# -gt 0 ]; do
  case "$1" in
    --sources) sources_dir="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1 (use --sources DIR, --jobs N)" >&2; exit 2 ;;
  esac
done

triplet=x86_64-w64-mingw32
cc=/usr/bin/$triplet-gcc-posix

# --- What is built and how (all of it goes into the cache's hash) -----------

debian_sources=(zlib libzip libxlsxwriter openssl mosquitto libsodium nlohmann-json3 qt6-base)

qcoro_tarball=qcoro-0.8.0.tar.gz
qcoro_sha256=b28eafa6950d0b22d467df07feb26c4e103f8cc0546f0de1fad0e0f64d56c266
qcoro_url=https://github.com/qcoro/qcoro/archive/refs/tags/v0.8.0.tar.gz
qtsvg_tarball=qtsvg-6.4.2.tar.gz
qtsvg_sha256=5f3305a522c305afcf965b6f4512932b979dd742871c9d1f2f18baa65871d3f5
qtsvg_url=https://github.com/qt/qtsvg/archive/refs/tags/v6.4.2.tar.gz

# Shared, Release; Core Gui Widgets Network Concurrent Test Xml with bundled
# zlib/pcre2/freetype/harfbuzz/png. Windows' own TLS (Schannel).
qtbase_flags=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF
  -DFEATURE_zstd=OFF -DFEATURE_jpeg=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF
  -DFEATURE_freetype=ON -DFEATURE_system_freetype=OFF
  -DFEATURE_harfbuzz=ON -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_png=ON -DFEATURE_system_png=OFF
  # The dfsg tarball has no wintab, and mingw-w64 has no wintab.h.
  -DFEATURE_tabletevent=OFF
  -DFEATURE_direct2d=OFF
  -DFEATURE_schannel=ON -DFEATURE_openssl=OFF
)
libzip_flags=(
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF
  -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=ON
)
xlsxwriter_flags=(-DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DUSE_SYSTEM_MINIZIP=OFF)
openssl_flags=(mingw64 shared no-tests)
mosquitto_flags=(
  -DWITH_BROKER=OFF -DWITH_APPS=OFF -DWITH_PLUGINS=OFF -DDOCUMENTATION=OFF
  -DWITH_CLIENTS=OFF -DWITH_LIB_CPP=OFF -DWITH_STATIC_LIBRARIES=OFF
  -DWITH_TLS=ON -DWITH_THREADING=ON -DWITH_CJSON=OFF -DWITH_SRV=OFF
)
sodium_flags=(--disable-static --enable-shared --disable-dependency-tracking)
qcoro_flags=(
  -DCMAKE_BUILD_TYPE=Release -DUSE_QT_VERSION=6 -DBUILD_TESTING=OFF
  -DQCORO_BUILD_EXAMPLES=OFF -DQCORO_WITH_QML=OFF -DQCORO_WITH_QTQUICK=OFF
  -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF
)

# --- Timing and stages ------------------------------------------------------

report_time() { # name seconds
  echo "stage $1: $(($2 / 60)) min $(($2 % 60)) s"
}

current_stage=""
trap 'rc=$?; [ $rc -ne 0 ] && [ -n "$current_stage" ] && echo "stage $current_stage: FAILED (exit $rc)" >&2' EXIT

# stage NAME COMMAND...: runs COMMAND unless NAME's stamp exists; stamps only
# on success (a failure ends the script through set -e).
stage() {
  local name="$1"
  shift
  local stamp="$cache/stamps/$name.done"
  if [ -e "$stamp" ]; then
    echo "stage $name: done before, skipped"
    return 0
  fi
  echo "stage $name: started $(date -u '+%F %T') UTC"
  current_stage="$name"
  local started=$SECONDS
  "$@"
  current_stage=""
  touch "$stamp"
  report_time "$name" $((SECONDS - started))
}

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"
}

# --- Debian packages and source packages ------------------------------------

# A deb-src copy of the main Debian entry of debian.sources (not of the
# security archive's, whose source packages this kind of mirror does not
# serve), once; then the package lists again.
deb_src_file=/etc/apt/sources.list.d/tamso-debian-src.sources
enable_deb_src() {
  local debian=/etc/apt/sources.list.d/debian.sources
  if [ ! -f "$deb_src_file" ] && {
    grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources ||
      grep -qs '^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list
  }; then
    return 0 # enabled by someone else
  fi
  if [ ! -f "$debian" ]; then
    echo "no $debian to copy a deb-src entry from; enable deb-src by hand" >&2
    return 1
  fi
  local wanted
  wanted="$(awk -v RS= -v ORS='\n\n' '/URIs:[^\n]*\/debian(\/)?(\n|$)/' "$debian" |
    sed 's/^Types: deb$/Types: deb-src/')"
  if [ -f "$deb_src_file" ] && [ "$(cat "$deb_src_file")" = "$wanted" ]; then
    return 0
  fi
  echo "$wanted" | as_root tee "$deb_src_file" >/dev/null
  apt_get update
}

install_packages() {
  local needed=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    nsis dpkg-dev cmake ninja-build make perl pkg-config curl autoconf automake libtool
    qt6-base-dev qt6-base-dev-tools libtomlplusplus-dev)
  local missing=() package
  for package in "${needed[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    apt_get update
    apt_get install -y --no-install-recommends "${missing[@]}"
  fi
}

# The newest version of a source package that apt serves.
source_version() {
  apt-cache showsrc --only-source "$1" | awk '/^Version:/ {print $2}' |
    while read -r version; do
      if [ -z "${best:-}" ] || dpkg --compare-versions "$version" gt "$best"; then best=$version; fi
      echo "$best"
    done | tail -n 1
}

# --- Stage commands ---------------------------------------------------------

fetch_debian() { # package version
  local dir="$work/src/$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  (cd "$dir" && apt-get source --only-source "$1=$2" >/dev/null)
}

# The unpacked source folder of a Debian source package.
debian_tree() {
  find "$work/src/$1" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# The tarball from --sources when it is there and right, else the download.
fetch_tarball() { # name sha256 url
  local target="$work/src/$1"
  if [ -f "$sources_dir/$1" ] && echo "$2  $sources_dir/$1" | sha256sum -c --quiet - 2>/dev/null; then
    cp "$sources_dir/$1" "$target"
    return 0
  fi
  echo "$1: not in $sources_dir (or a different file there), downloading $3"
  curl -fsSL --retry 3 -o "$target.part" "$3"
  if ! echo "$2  $target.part" | sha256sum -c --quiet -; then
    echo "$1: the download's SHA-256 is not $2" >&2
    return 1
  fi
  mv "$target.part" "$target"
}

unpack_tarball() { # name folder
  rm -rf "${work:?}/src/$2"
  mkdir -p "$work/src/$2"
  tar -xzf "$work/src/$1" -C "$work/src/$2" --strip-components=1
}

cmake_build() { # name source-dir cmake-flags...
  local name="$1" source="$2"
  shift 2
  rm -rf "${work:?}/build/$name"
  cmake -S "$source" -B "$work/build/$name" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON "$@"
  cmake --build "$work/build/$name" --parallel "$jobs"
  cmake --install "$work/build/$name"
}

build_zlib() {
  local source
  source="$(debian_tree zlib)"
  # The dfsg tarball has no win32/ folder, so no DLL resource file.
  sed -i 's|^if(MINGW)$|if(MINGW AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/win32/zlib1.rc")|;
          s|^endif(MINGW)$|endif()|' "$source/CMakeLists.txt"
  cmake_build zlib "$source"
  # zlib.pc says -lz; the CMake build names the import library libzlib.dll.a.
  cp "$prefix/lib/libzlib.dll.a" "$prefix/lib/libz.dll.a"
}

build_libzip() {
  cmake_build libzip "$(debian_tree libzip)" "${libzip_flags[@]}"
}

build_xlsxwriter() {
  cmake_build libxlsxwriter "$(debian_tree libxlsxwriter)" "${xlsxwriter_flags[@]}"
  write_pc xlsxwriter "libxlsxwriter" "$(source_version_of libxlsxwriter)" "-lxlsxwriter" "zlib"
}

# A pkg-config file for libraries whose CMake build does not install one.
write_pc() { # file description version libs requires
  local pc="$prefix/lib/pkgconfig/$1.pc"
  [ -f "$pc" ] && return 0
  mkdir -p "$prefix/lib/pkgconfig"
  cat >"$pc" <<EOF
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include

Name: $2
Description: $2 for Windows x86-64
Version: $3
Requires.private: $5
Libs: -L\${libdir} $4
Cflags: -I\${includedir}
EOF
}

source_version_of() { # package: the upstream part of the fetched version
  local version="${versions[$1]}"
  version="${version#*:}"
  echo "${version%%[-+]*}"
}

build_openssl() {
  local source build="$work/build/openssl"
  source="$(debian_tree openssl)"
  rm -rf "$build"
  mkdir -p "$build"
  (
    cd "$build"
    CC="$cc" CXX=/usr/bin/$triplet-g++-posix AR=/usr/bin/$triplet-ar \
      RANLIB=/usr/bin/$triplet-ranlib RC=/usr/bin/$triplet-windres \
      "$source/Configure" "${openssl_flags[@]}" --prefix="$prefix" --libdir=lib
    make -j"$jobs"
    make install_sw
  )
}

build_mosquitto() {
  local source
  source="$(debian_tree mosquitto)"
  # Its Windows threading names a prebuilt pthreads-win32 under C:\; the
  # POSIX-thread mingw-w64 has winpthreads built in.
  sed -i 's|set (PTHREAD_LIBRARIES C:\\\\pthreads.*)|set (PTHREAD_LIBRARIES pthread)|;
          s|set (PTHREAD_INCLUDE_DIR C:\\\\pthreads.*)|set (PTHREAD_INCLUDE_DIR "")|' \
    "$source/CMakeLists.txt" "$source/lib/CMakeLists.txt"
  cmake_build mosquitto "$source" "${mosquitto_flags[@]}" -DOPENSSL_ROOT_DIR="$prefix"
  write_pc libmosquitto "libmosquitto" "$(source_version_of mosquitto)" "-lmosquitto" ""
}

build_sodium() {
  local source build="$work/build/libsodium"
  source="$(debian_tree libsodium)"
  # Debian's tarball is a snapshot without configure (its rules autoreconf).
  [ -x "$source/configure" ] || (cd "$source" && autoreconf -fi)
  rm -rf "$build"
  mkdir -p "$build"
  (
    cd "$build"
    "$source/configure" --host=$triplet --prefix="$prefix" CC="$cc" "${sodium_flags[@]}"
    make -j"$jobs"
    make install
  )
}

install_nlohmann() {
  cmake_build nlohmann-json3 "$(debian_tree nlohmann-json3)" -DJSON_BuildTests=OFF -DJSON_Install=ON
}

# toml++ used header-only: its headers are the same for every target.
install_tomlplusplus() {
  rm -rf "$prefix/include/toml++"
  mkdir -p "$prefix/include" "$prefix/lib/cmake/tomlplusplus"
  cp -r /usr/include/toml++ "$prefix/include/"
  local version
  version="$(dpkg-query -W -f='${Version}' libtomlplusplus-dev)"
  version="${version%%+*}"
  cat >"$prefix/lib/cmake/tomlplusplus/tomlplusplusConfig.cmake" <<'EOF'
# toml++, header-only.
if(NOT TARGET tomlplusplus::tomlplusplus)
  add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
  get_filename_component(_tomlplusplus_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
  set_target_properties(tomlplusplus::tomlplusplus PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${_tomlplusplus_prefix}/include"
    INTERFACE_COMPILE_DEFINITIONS "TOML_HEADER_ONLY=1")
  unset(_tomlplusplus_prefix)
endif()
EOF
  cat >"$prefix/lib/cmake/tomlplusplus/tomlplusplusConfigVersion.cmake" <<EOF
set(PACKAGE_VERSION "$version")
if(PACKAGE_FIND_VERSION VERSION_GREATER PACKAGE_VERSION)
  set(PACKAGE_VERSION_COMPATIBLE FALSE)
else()
  set(PACKAGE_VERSION_COMPATIBLE TRUE)
  if(PACKAGE_FIND_VERSION STREQUAL PACKAGE_VERSION)
    set(PACKAGE_VERSION_EXACT TRUE)
  endif()
endif()
EOF
}

# Without Direct2D, qwindows.dll still referred to the DirectWrite font
# database that only the Direct2D build compiles: guard both uses.
fetch_qtbase() {
  fetch_debian qt6-base "${versions[qt6-base]}"
  local file
  file="$(debian_tree qt6-base)/src/plugins/platforms/windows/qwindowsintegration.cpp"
  local count
  count="$(grep -c '^#if QT_CONFIG(directwrite3)$' "$file" || true)"
  if [ "$count" != 2 ]; then
    echo "$file: expected 2 '#if QT_CONFIG(directwrite3)' lines, found $count" >&2
    return 1
  fi
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' "$file"
}

configure_qtbase() {
  rm -rf "${work:?}/build/qtbase"
  cmake -S "$(debian_tree qt6-base)" -B "$work/build/qtbase" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    "${qtbase_flags[@]}"
}

build_qtbase() {
  cmake --build "$work/build/qtbase" --parallel "$jobs"
}

install_qtbase() {
  cmake --install "$work/build/qtbase"
}

# Qt SVG the way Qt's own modules are added to a Qt: its qt-configure-module.
build_qtsvg() {
  unpack_tarball "$qtsvg_tarball" qtsvg
  rm -rf "${work:?}/build/qtsvg"
  mkdir -p "$work/build/qtsvg"
  (
    cd "$work/build/qtsvg"
    "$prefix/bin/qt-configure-module" "$work/src/qtsvg" -- -G Ninja
    cmake --build . --parallel "$jobs"
    cmake --install .
  )
}

build_qcoro() {
  unpack_tarball "$qcoro_tarball" qcoro
  rm -rf "${work:?}/build/qcoro"
  "$prefix/bin/qt-cmake" -S "$work/src/qcoro" -B "$work/build/qcoro" -G Ninja \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${qcoro_flags[@]}"
  cmake --build "$work/build/qcoro" --parallel "$jobs"
  cmake --install "$work/build/qcoro"
}

# --- Run --------------------------------------------------------------------

total_started=$SECONDS
started=$SECONDS
as_root true
enable_deb_src
install_packages
report_time "debian-packages" $((SECONDS - started))

declare -A versions
for package in "${debian_sources[@]}"; do
  versions[$package]="$(source_version "$package")"
  if [ -z "${versions[$package]}" ]; then
    echo "apt serves no source package $package (is deb-src enabled?)" >&2
    exit 1
  fi
done

recipe() {
  for package in "${debian_sources[@]}"; do echo "$package ${versions[$package]}"; done
  echo "qcoro $qcoro_sha256"
  echo "qtsvg $qtsvg_sha256"
  echo "toml++ $(dpkg-query -W -f='${Version}' libtomlplusplus-dev)"
  echo "host qt $(dpkg-query -W -f='${Version}' qt6-base-dev)"
  "$cc" --version | head -n 1
  declare -p qtbase_flags libzip_flags xlsxwriter_flags openssl_flags mosquitto_flags sodium_flags qcoro_flags
  cat "$root/cmake/mingw-w64-x86_64-deps.cmake"
}
hash="$(recipe | sha256sum | cut -c1-16)"
cache="${TAMSO_WINDOWS_DEPS:-$HOME/.cache/tamso-dozi/windows-deps-$hash}"
work="$cache/work"
prefix="$cache/prefix"
mkdir -p "$cache/stamps" "$work/src" "$work/build" "$prefix"
recipe >"$cache/recipe.txt"
# Qt remembers its toolchain file: a copy in the cache outlives the checkout.
toolchain="$cache/mingw-w64-x86_64-deps.cmake"
cp "$root/cmake/mingw-w64-x86_64-deps.cmake" "$toolchain"
echo "Windows libraries: $prefix (jobs: $jobs)"

for package in "${debian_sources[@]}"; do
  [ "$package" = qt6-base ] && continue
  stage "source-$package" fetch_debian "$package" "${versions[$package]}"
done
stage source-qt6-base fetch_qtbase
stage source-qcoro fetch_tarball "$qcoro_tarball" "$qcoro_sha256" "$qcoro_url"
stage source-qtsvg fetch_tarball "$qtsvg_tarball" "$qtsvg_sha256" "$qtsvg_url"

stage zlib build_zlib
stage libzip build_libzip
stage libxlsxwriter build_xlsxwriter
stage nlohmann-json install_nlohmann
stage tomlplusplus install_tomlplusplus
# Qt's configure early: a wrong flag shows before the long stages.
stage qtbase-configure configure_qtbase
stage openssl build_openssl
stage mosquitto build_mosquitto
stage libsodium build_sodium
stage qtbase-build build_qtbase
stage qtbase-install install_qtbase
stage qtsvg build_qtsvg
stage qcoro build_qcoro

report_time "all" $((SECONDS - total_started))
echo "done: $prefix"
