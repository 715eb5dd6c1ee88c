#!/usr/bin/env bash
# Cross-builds uk-lemma for 64-bit Windows on Debian 12, tests it under Wine and
# stages build/win64/uk-lemma-<version>-win64.zip and the installer
# build/win64/uk-lemma-<version>-win64.msi, which it then tries as a user would.
#
#   packaging/windows/build.sh [all|libs|app|wine|test|zip|e2e|msi|install-test]
#
# The Windows libraries (Qt's qtbase, ICU, libxml2, curl with Schannel,
# GoogleTest) are built from Debian's own source packages, fetched through apt
# with a private source list, into ${XDG_CACHE_HOME:-$HOME/.cache}/uk-lemma-win64.
# Each library is keyed by its source version and the way it is built, so a
# second run skips what is already there and takes minutes.
# The library build steps (build_qtbase, build_icu, ...) are called by name.
# shellcheck disable=SC2317
# shellcheck source-path=SCRIPTDIR
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/uk-lemma-win64
PREFIX=$CACHE/prefix          # what the Windows libraries install
SRC=$CACHE/src                # unpacked source packages
BLD=$CACHE/build              # their build trees
STAMPS=$CACHE/stamps
APTDIR=$CACHE/apt             # private apt state: source list, indexes, cache
OUT=$ROOT/build/win64
TRIPLE=x86_64-w64-mingw32
JOBS=2
# The library builds are long; other work on the machine comes first.
NICE=(nice -n 19)
MIRROR=http://deb.debian.org/debian
SECURITY_MIRROR=http://deb.debian.org/debian-security

export WIN64_PREFIX=$PREFIX
export WINEPREFIX=$CACHE/wine
export WINEDEBUG=-all
# shellcheck disable=SC2034  # used by e2e.sh, which this script sources
WINE=$HERE/wine-run.sh
TOOLCHAIN=$HERE/toolchain-mingw64.cmake

PACKAGES=(
  # the cross build, and Wine to run what it makes
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine ninja-build cmake make
  dpkg-dev patch debian-archive-keyring zip unzip python3
  # Qt's host tools (moc, rcc, uic) and its catalogues, of the same version as the source
  qt6-base-dev qt6-translations-l10n
  # the native fake dictionary and test certificates for the end-to-end run
  g++ pkg-config libcurl4-openssl-dev libicu-dev libxml2-dev
  googletest libgtest-dev libcpp-httplib-dev libssl-dev openssl
  # the window under Xvfb, its fonts, and the screenshot
  xvfb xauth xdotool xclip imagemagick fonts-noto-cjk fonts-dejavu-core
  # the program's icon (ImageMagick sizes it, icotool packs it), the installer
  # (wixl; msibuild and msiinfo from msitools) and wrestool to list resources
  icoutils wixl msitools
)

say() { printf '%s\n' "windows: $*" >&2; }
die() { say "$*"; exit 1; }

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null 2>&1 && sudo_cmd=(sudo)
fi

ensure_packages() {
  local missing=() pkg
  for pkg in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
      || missing+=("$pkg")
  done
  ((${#missing[@]} == 0)) && return 0
  if [[ $(id -u) -ne 0 && ${#sudo_cmd[@]} -eq 0 ]]; then
    die "need root or sudo to install: ${missing[*]}"
  fi
  say "installing: ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# ---------------------------------------------------------------- sources

# apt with its own source list, indexes and cache: the system's configuration
# and state stay as they were.
APT_OPTS=()
apt_private() {
  mkdir -p "$APTDIR/lists/partial" "$APTDIR/cache/archives/partial"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  cat >"$APTDIR/sources.list" <<EOF
deb-src [signed-by=$keyring] $MIRROR bookworm main
deb-src [signed-by=$keyring] $MIRROR bookworm-updates main
deb-src [signed-by=$keyring] $SECURITY_MIRROR bookworm-security main
EOF
  APT_OPTS=(-o "Dir::Etc::SourceList=$APTDIR/sources.list" -o Dir::Etc::SourceParts=-
            -o "Dir::State::Lists=$APTDIR/lists" -o "Dir::Cache=$APTDIR/cache"
            -o APT::Sandbox::User=root)
}

apt_updated=0
apt_update_once() {
  ((apt_updated)) && return 0
  apt_private
  say "reading the bookworm source indexes"
  apt-get -qq "${APT_OPTS[@]}" update
  apt_updated=1
}

# fetch_source PACKAGE: the newest bookworm version of a source package,
# unpacked with Debian's patches applied; sets SRCDIR and SRCVER.
fetch_source() {
  local pkg=$1 ver
  mkdir -p "$SRC/$pkg"
  if [[ -f $SRC/$pkg/version && -d $SRC/$pkg/tree ]]; then
    SRCVER=$(<"$SRC/$pkg/version")
    SRCDIR=$SRC/$pkg/tree
    return 0
  fi
  apt_update_once
  # Newest first; a mirror may list a version whose files it does not have yet.
  local versions
  versions=$(apt-cache "${APT_OPTS[@]}" showsrc "$pkg" | awk '/^Version:/ {print $2}' \
             | sort -V -r -u)
  [[ -n $versions ]] || die "no source package $pkg in bookworm"
  for ver in $versions; do
    say "fetching $pkg $ver"
    rm -rf "${SRC:?}/$pkg"
    mkdir -p "$SRC/$pkg"
    (cd "$SRC/$pkg" && apt-get -qq "${APT_OPTS[@]}" source --download-only "$pkg=$ver" \
       && dpkg-source -q -x --no-check ./*.dsc tree >/dev/null \
       && rm -f ./*.tar.* ./*.dsc) && break
    say "$pkg $ver could not be fetched; trying an older version"
    ver=
  done
  [[ -n $ver ]] || die "no version of $pkg could be fetched"
  printf '%s\n' "$ver" >"$SRC/$pkg/version"
  SRCVER=$ver
  SRCDIR=$SRC/$pkg/tree
}

# ---------------------------------------------------------------- keyed builds

# built NAME KEY: true when NAME was built with exactly this KEY.
built() { [[ -f $STAMPS/$1 && $(<"$STAMPS/$1") == "$2" ]]; }
mark_built() { mkdir -p "$STAMPS"; printf '%s\n' "$2" >"$STAMPS/$1"; }
# The key of a build: the source version, the build function's own text and
# the patches it applies, so changing any of them builds that library again.
build_key() {
  local fn=$1 ver=$2
  { printf '%s\n' "$ver"; declare -f "$fn"; cat "$HERE"/patches/"${3:-none}"*.patch 2>/dev/null
    cat "$TOOLCHAIN"; } | sha256sum | cut -d' ' -f1
}

apply_patches() {
  local dir=$1 prefix=$2 p
  for p in "$HERE"/patches/"$prefix"-*.patch; do
    [[ -e $p ]] || continue
    # A tree kept from an earlier run may have it already.
    patch -d "$dir" -p1 -s -R --dry-run <"$p" >/dev/null 2>&1 && continue
    say "patching with ${p##*/}"
    patch -d "$dir" -p1 -s <"$p"
  done
}

cmake_cross() {
  "${NICE[@]}" cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DWIN64_PREFIX="$PREFIX" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@"
}

build_qtbase() {
  local src=$1 b=$BLD/qtbase
  # Only what a Widgets program and Qt Test need. Debian's +dfsg tarball lacks
  # the wintab headers, hence no tablet events; opengl=no rather than OFF, which
  # would leave dynamic GL half on; direct2d stays on, qwindows needs its
  # DirectWrite font database, but the Direct2D platform plugin (a second
  # qwindows) is not built. zlib is Qt's own copy, not a host DLL.
  cmake_cross -S "$src" -B "$b" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF -DFEATURE_jpeg=OFF \
    -DFEATURE_tabletevent=OFF -DINPUT_opengl=no -DFEATURE_direct2d1_1=OFF \
    -DFEATURE_system_zlib=OFF \
    -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_sql_sqlite=OFF >"$b.log" 2>&1 \
    || { tail -40 "$b.log"; die "qtbase: configure failed (log: $b.log)"; }
  "${NICE[@]}" cmake --build "$b" -j "$JOBS" >>"$b.log" 2>&1 \
    || { tail -40 "$b.log"; die "qtbase: build failed (log: $b.log)"; }
  cmake --install "$b" >>"$b.log" 2>&1 || die "qtbase: install failed (log: $b.log)"
}

build_icu() {
  local src=$1/source nat=$BLD/icu-native cross=$BLD/icu-cross
  rm -rf "$nat" "$cross"
  mkdir -p "$nat" "$cross"
  # A cross build of ICU needs the tools and data of a native build of the same
  # source.
  (cd "$nat" && "${NICE[@]}" "$src/configure" --disable-tests --disable-samples \
     --disable-extras >"$nat.log" 2>&1 && "${NICE[@]}" make -j "$JOBS" >>"$nat.log" 2>&1) \
    || { tail -40 "$nat.log"; die "icu (native): build failed (log: $nat.log)"; }
  # TRIPLE is a fixed word without spaces.
  # shellcheck disable=SC2086
  (cd "$cross" && "${NICE[@]}" "$src/configure" --host=$TRIPLE --prefix="$PREFIX" \
     --with-cross-build="$nat" --disable-tools --disable-tests --disable-samples \
     --disable-extras --with-data-packaging=library \
     CC=$TRIPLE-gcc-posix CXX=$TRIPLE-g++-posix >"$cross.log" 2>&1 \
     && "${NICE[@]}" make -j "$JOBS" >>"$cross.log" 2>&1 && make install >>"$cross.log" 2>&1) \
    || { tail -40 "$cross.log"; die "icu: build failed (log: $cross.log)"; }
}

build_libxml2() {
  local src=$1 b=$BLD/libxml2
  # CMake rather than its configure: Debian's patches touch Makefile.am, so the
  # autotools build would want automake. Only the HTML/XML parser: no iconv
  # (pages are converted to UTF-8 with ICU before parsing), no zlib or lzma, no
  # network code, no Python, no programs.
  cmake_cross -S "$src" -B "$b" -DBUILD_SHARED_LIBS=ON -DLIBXML2_WITH_ICONV=OFF \
    -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_PYTHON=OFF \
    -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_MODULES=OFF \
    -DLIBXML2_WITH_DEBUG=OFF >"$b.log" 2>&1 \
    || { tail -40 "$b.log"; die "libxml2: configure failed (log: $b.log)"; }
  "${NICE[@]}" cmake --build "$b" -j "$JOBS" >>"$b.log" 2>&1 \
    || { tail -40 "$b.log"; die "libxml2: build failed (log: $b.log)"; }
  cmake --install "$b" >>"$b.log" 2>&1 || die "libxml2: install failed (log: $b.log)"
}

# zlib, for curl to decode a compressed answer as it does on Linux. Static,
# inside libcurl.dll: Debian's +dfsg source lacks the resource file its DLL
# is built with.
build_zlib() {
  local src=$1 b=$BLD/zlib
  cmake_cross -S "$src" -B "$b" >"$b.log" 2>&1 \
    || { tail -40 "$b.log"; die "zlib: configure failed (log: $b.log)"; }
  "${NICE[@]}" cmake --build "$b" --target zlibstatic -j "$JOBS" >>"$b.log" 2>&1 \
    || { tail -40 "$b.log"; die "zlib: build failed (log: $b.log)"; }
  mkdir -p "$PREFIX/lib" "$PREFIX/include"
  install -m 644 "$b/libzlibstatic.a" "$PREFIX/lib/libz.a"
  install -m 644 "$src/zlib.h" "$b/zconf.h" "$PREFIX/include/"
}

build_curl() {
  local src=$1 b=$BLD/curl
  # HTTPS through Windows' own TLS (Schannel) and certificate store, and gzip
  # transfer decoding with this zlib; nothing else.
  cmake_cross -S "$src" -B "$b" -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF \
    -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
    -DCURL_ZLIB=ON -DZLIB_INCLUDE_DIR="$PREFIX/include" \
    -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_USE_LIBSSH2=OFF \
    -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_UNICODE=ON \
    >"$b.log" 2>&1 || { tail -40 "$b.log"; die "curl: configure failed (log: $b.log)"; }
  "${NICE[@]}" cmake --build "$b" -j "$JOBS" >>"$b.log" 2>&1 \
    || { tail -40 "$b.log"; die "curl: build failed (log: $b.log)"; }
  cmake --install "$b" >>"$b.log" 2>&1 || die "curl: install failed (log: $b.log)"
}

build_googletest() {
  local src=$1 b=$BLD/googletest
  # Static: the test binaries carry it, the zip never does.
  cmake_cross -S "$src" -B "$b" -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON \
    >"$b.log" 2>&1 || { tail -40 "$b.log"; die "googletest: configure failed"; }
  "${NICE[@]}" cmake --build "$b" -j "$JOBS" >>"$b.log" 2>&1 \
    || { tail -40 "$b.log"; die "googletest: build failed (log: $b.log)"; }
  cmake --install "$b" >>"$b.log" 2>&1 || die "googletest: install failed"
}

# OpenSSL and cpp-httplib are for the tests alone: the loopback HTTPS server
# the lookup tests talk to. The program itself speaks TLS through Schannel.
build_openssl() {
  local src=$1 b=$BLD/openssl
  rm -rf "$b"
  mkdir -p "$b"
  # Only the libraries: no openssl.exe, engines or loadable providers.
  (cd "$b" && "${NICE[@]}" perl "$src/Configure" mingw64 --cross-compile-prefix="$TRIPLE-" \
     --prefix="$PREFIX" --libdir=lib shared no-asm no-tests no-engine no-module no-legacy \
     >"$b.log" 2>&1 \
     && "${NICE[@]}" make -j "$JOBS" build_libs >>"$b.log" 2>&1 \
     && make install_dev install_runtime_libs >>"$b.log" 2>&1) \
    || { tail -40 "$b.log"; die "openssl: build failed (log: $b.log)"; }
}

# The whole single header, as the project ships it: Debian's package splits it
# into a header and a Linux library.
build_httplib() {
  mkdir -p "$PREFIX/include"
  install -m 644 "$1/httplib.h" "$PREFIX/include/httplib.h"
}

# Qt's Japanese catalogue. The source package (qt6-translations) is not on the
# mirror here, so the compiled catalogue comes from Debian's own
# qt6-translations-l10n of the same Qt version: it is data, the same on every
# platform.
build_translations() {
  mkdir -p "$PREFIX/translations"
  cp /usr/share/qt6/translations/qtbase_ja.qm "$PREFIX/translations/"
}

# lib NAME SOURCE-PACKAGE: fetch, then build unless built with the same key.
lib() {
  local name=$1 pkg=$2 key
  fetch_source "$pkg"
  key=$(build_key "build_$name" "$SRCVER" "$name")
  if built "$name" "$key"; then
    say "$name $SRCVER: built already"
    return 0
  fi
  apply_patches "$SRCDIR" "$name"
  say "building $name $SRCVER (log: $BLD/$name*.log)"
  local t0=$SECONDS
  # A tree left by an earlier key, or by a checkout elsewhere, would keep its
  # old settings and toolchain path.
  rm -rf "${BLD:?}/$name"
  mkdir -p "$BLD" "$PREFIX"
  "build_$name" "$SRCDIR"
  mark_built "$name" "$key"
  say "$name: done in $((SECONDS - t0)) s"
}

build_libs() {
  local pkg
  # Every source first, so a missing one is known before an hour of building.
  for pkg in qt6-base icu libxml2 zlib curl googletest openssl cpp-httplib; do
    fetch_source "$pkg"
  done
  # The quick ones first: the core and its tests can be built before Qt is.
  lib icu icu
  lib libxml2 libxml2
  lib zlib zlib
  lib curl curl
  lib googletest googletest
  lib openssl openssl
  lib httplib cpp-httplib
  lib qtbase qt6-base
  local ver key
  ver=$(dpkg-query -W -f='${Version}' qt6-translations-l10n)
  key=$(build_key build_translations "$ver")
  built translations "$key" || { build_translations; mark_built translations "$key"; }
}

# ---------------------------------------------------------------- Wine

WINESERVER_PID=
# One wineserver for the whole run: without it every Windows process start
# would pay for a new server (about 3 s each).
start_wineserver() {
  [[ -n $WINESERVER_PID ]] && return 0
  prepare_wine_prefix
  /usr/lib/wine/wineserver -f -p &
  WINESERVER_PID=$!
  # The first program of a session also starts Wine's own services, which can
  # outlast the 5 s test discovery allows: start them now.
  /usr/lib/wine/wine64 cmd.exe /c exit >/dev/null 2>&1 || true
}
stop_wineserver() {
  [[ -n $WINESERVER_PID ]] || return 0
  # -k ends the server of this WINEPREFIX only, and the programs it still runs.
  /usr/lib/wine/wineserver -k 2>/dev/null || true
  wait "$WINESERVER_PID" 2>/dev/null || true
  WINESERVER_PID=
}
trap stop_wineserver EXIT

# The Wine prefix the tests and the end-to-end run use, with the fonts the
# window asks for made known to Wine: "Meiryo UI" is drawn with Noto Sans CJK
# JP, and "Segoe UI Symbol" (the last font Qt falls back to on Windows, where it
# holds ↩ and ⌘) with DejaVu Sans, which has both.
prepare_wine_prefix() {
  local reg=$CACHE/wine-fonts.reg key
  mkdir -p "$CACHE"
  cat >"$reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"Meiryo UI"="Noto Sans CJK JP"
"Segoe UI Symbol"="DejaVu Sans"
EOF
  key=$(sha256sum "$reg" | cut -d' ' -f1)
  built wine-prefix "$key" && [[ -d $WINEPREFIX/drive_c ]] && return 0
  say "making the Wine prefix $WINEPREFIX"
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  # shellcheck disable=SC1003  # a backslash, for Windows paths
  /usr/lib/wine/wine64 regedit "Z:$(printf '%s' "$reg" | tr / '\\')" >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
  mark_built wine-prefix "$key"
}

# ---------------------------------------------------------------- the program

configure_program() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DWIN64_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DUK_LEMMA_BUILD_BENCH=OFF "$@" >"$dir/configure.log" 2>&1 \
    || { tail -30 "$dir/configure.log"; die "configure of $dir failed"; }
}

build_program() {
  say "building the program and its tests in $OUT"
  configure_program "$OUT" -DUK_LEMMA_BUILD_APP=ON
  # Test discovery runs the test binaries under Wine as they are linked.
  start_wineserver
  cmake --build "$OUT" -j "$JOBS"
}

# ---------------------------------------------------------------- tests

run_tests() {
  start_wineserver
  say "running the tests under Wine"
  local rc=0
  ctest --test-dir "$OUT" -j "$JOBS" --output-on-failure --timeout 300 \
    --test-output-size-passed 1000000 --test-output-size-failed 1000000 \
    --output-junit "$OUT/wine-tests.xml" >"$OUT/wine-tests.log" 2>&1 || rc=$?
  grep -E 'tests passed|Total Test time|\*\*\*|Failed|Not Run' "$OUT/wine-tests.log" >&2 || true
  # Qt Test and GoogleTest report a skip inside a passing ctest entry: count them.
  python3 "$HERE/test_summary.py" "$OUT/wine-tests.xml" >&2 || true
  return $rc
}

# ---------------------------------------------------------------- the zip

project_version() {
  sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$OUT/CMakeCache.txt"
}

# Where the DLLs of these builds are: the libraries' prefix and the MinGW
# runtime. Windows' own DLLs are in none of them and are left out.
dll_dirs() {
  printf '%s\n' "$PREFIX/bin" \
    "$(dirname "$($TRIPLE-g++-posix -print-libgcc-file-name)")" "/usr/$TRIPLE/lib"
}
# The DLLs the given binaries import from those folders, recursively.
imported_dlls() {
  local queue=("$@") seen=" " f dll dir
  while ((${#queue[@]})); do
    f=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
      [[ $seen == *" $dll "* ]] && continue
      seen+="$dll "
      while read -r dir; do
        if [[ -f $dir/$dll ]]; then
          printf '%s\n' "$dir/$dll"
          queue+=("$dir/$dll")
          break
        fi
      done < <(dll_dirs)
    done < <($TRIPLE-objdump -p "$f" | sed -n 's/^[[:space:]]*DLL Name: //p')
  done
}

# stage_program EXE DIR: the program and everything it loads, stripped.
stage_program() {
  local exe=$1 dir=$2 f subsystem
  rm -rf "$dir"
  mkdir -p "$dir/platforms" "$dir/styles" "$dir/translations"
  cp "$exe" "$dir/uk-lemma.exe"
  cp "$PREFIX/plugins/platforms/qwindows.dll" "$dir/platforms/"
  cp "$PREFIX/plugins/styles/qwindowsvistastyle.dll" "$dir/styles/"
  cp "$PREFIX/translations/qtbase_ja.qm" "$dir/translations/"
  while read -r f; do
    cp "$f" "$dir/"
  done < <(imported_dlls "$dir/uk-lemma.exe" "$dir/platforms/qwindows.dll" \
             "$dir/styles/qwindowsvistastyle.dll")
  find "$dir" \( -name '*.exe' -o -name '*.dll' \) -exec "$TRIPLE-strip" --strip-unneeded {} +
  # A console program would open a console window beside the window.
  subsystem=$($TRIPLE-objdump -p "$dir/uk-lemma.exe" | sed -n 's/^Subsystem[[:space:]]*//p')
  [[ $subsystem == *"(Windows GUI)" ]] \
    || die "$dir/uk-lemma.exe is a ${subsystem:-?} program, not a Windows GUI one"
}

ZIP=
make_zip() {
  local name
  name=uk-lemma-$(project_version)-win64
  stage_program "$OUT/app/uk-lemma.exe" "$OUT/stage/$name"
  ZIP=$OUT/$name.zip
  rm -f "$ZIP"
  (cd "$OUT/stage" && zip -q -r -9 -X "$ZIP" "$name")
  say "staged $ZIP ($(du -k "$ZIP" | cut -f1) KiB)"
  unzip -l "$ZIP" >&2
}

# shellcheck source=e2e.sh
. "$HERE/e2e.sh"
# shellcheck source=msi.sh
. "$HERE/msi.sh"

# ---------------------------------------------------------------- main

main() {
  local step=${1:-all} t_start=$SECONDS status=0
  ensure_packages
  case $step in
    libs) build_libs ;;
    app) build_libs; build_program ;;
    wine) prepare_wine_prefix ;;
    test) run_tests ;;
    zip) make_zip ;;
    e2e) run_e2e ;;
    msi) make_msi ;;
    install-test) run_msi_test ;;
    all)
      build_libs
      build_program
      run_tests || status=$?
      make_zip
      run_e2e || status=1
      make_msi
      run_msi_test || status=1
      stop_wineserver
      say "finished in $((SECONDS - t_start)) s"
      exit $status
      ;;
    *) die "unknown step: $step" ;;
  esac
  say "finished in $((SECONDS - t_start)) s"
}

# On one line, so bash has read all of it before it runs: editing this file
# during a long build cannot change what that build does next.
main "$@"; exit $?
