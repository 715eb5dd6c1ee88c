#!/usr/bin/env bash
# Cross-builds uk-lemma for 64-bit Windows on Debian 12, tests it under Wine and
# stages build/win64/uk-lemma-<version>-win64.zip and the installer
# build/win64/uk-lemma-<version>-win64.msi, which it then tries as a user would.
#
#   packaging/windows/build.sh [all|libs|app|wine|test|zip|e2e|msi|install-test]
#
# The Windows libraries (Qt's qtbase 6.8 with its host tools, ICU, libxml2,
# zlib, curl with Schannel; for the tests GoogleTest, OpenSSL, cpp-httplib)
# are built from Debian's own source packages (Debian 13's for what the
# program ships, Debian 12's for the test-only ones), fetched through apt with
# private source lists, into ${XDG_CACHE_HOME:-$HOME/.cache}/uk-lemma-win64.
# Each library is keyed by what goes into it (source version, options,
# patches, toolchain, the libraries it links against), so a second run skips
# what is already there and takes minutes.
# The library build steps (build_qtbase, build_icu, ...) are called by name
# (shellcheck says so as SC2317 up to 0.10, as SC2329 from 0.11).
# shellcheck disable=SC2317,SC2329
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
NICE=(nice -n 5)
MIRROR=http://deb.debian.org/debian
SECURITY_MIRROR=http://deb.debian.org/debian-security

export WIN64_PREFIX=$PREFIX
export WINEPREFIX=$OUT/wine
export WINEDEBUG=-all
# shellcheck disable=SC2034  # used by e2e.sh, which this script sources
WINE=$HERE/wine-run.sh
TOOLCHAIN=$HERE/toolchain-mingw64.cmake

PACKAGES=(
  # the cross build, and Wine to run what it makes
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine ninja-build cmake make
  dpkg-dev patch debian-archive-keyring zip unzip python3 python3-fonttools
  # Qt's host tools, built from the same source as Qt for Windows
  g++
  # the native fake dictionary and test certificates for the end-to-end run
  pkg-config libcurl4-openssl-dev libicu-dev libxml2-dev zlib1g-dev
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

# apt with its own source lists, indexes and cache, one state per release: the
# system's configuration and state stay as they were, and a package is taken
# from the release asked for, not from whichever lists the newest version.
# The libraries the program ships come from Debian 13 "trixie" (Qt 6.8 LTS);
# the test-only ones (GoogleTest, OpenSSL, cpp-httplib) stay Debian 12's.
APT_OPTS=()
apt_private() {
  local suite=$1 dir=$APTDIR/$1 keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  if [[ $suite == *-binary ]]; then
    # Binary packages of a release, for data packages (Qt's catalogues).
    printf 'deb [arch=amd64 signed-by=%s] %s %s main\n' "$keyring" "$MIRROR" "${suite%-binary}" \
      >"$dir/sources.list"
  else
    cat >"$dir/sources.list" <<EOF
deb-src [signed-by=$keyring] $MIRROR $suite main
deb-src [signed-by=$keyring] $MIRROR $suite-updates main
deb-src [signed-by=$keyring] $SECURITY_MIRROR $suite-security main
EOF
  fi
  APT_OPTS=(-o "Dir::Etc::SourceList=$dir/sources.list" -o Dir::Etc::SourceParts=-
            -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache"
            -o APT::Sandbox::User=root)
}

apt_updated=" "
apt_update_once() {
  apt_private "$1"
  [[ $apt_updated == *" $1 "* ]] && return 0
  say "reading the $1 source indexes"
  apt-get -qq "${APT_OPTS[@]}" update
  apt_updated+="$1 "
}

# fetch_source PACKAGE SUITE: the newest version of a source package in that
# release, unpacked with Debian's patches applied; sets SRCDIR and SRCVER.
fetch_source() {
  local pkg=$1 suite=$2 ver
  mkdir -p "$SRC/$pkg"
  if [[ -f $SRC/$pkg/version && -d $SRC/$pkg/tree && -f $SRC/$pkg/suite
        && $(<"$SRC/$pkg/suite") == "$suite" ]]; then
    SRCVER=$(<"$SRC/$pkg/version")
    SRCDIR=$SRC/$pkg/tree
    return 0
  fi
  apt_update_once "$suite"
  # Newest first; a mirror may list a version whose files it does not have yet.
  local versions
  versions=$(apt-cache "${APT_OPTS[@]}" showsrc "$pkg" | awk '/^Version:/ {print $2}' \
             | sort -V -r -u)
  [[ -n $versions ]] || die "no source package $pkg in $suite"
  for ver in $versions; do
    say "fetching $pkg $ver ($suite)"
    rm -rf "${SRC:?}/$pkg"
    mkdir -p "$SRC/$pkg"
    (cd "$SRC/$pkg" && apt-get -qq "${APT_OPTS[@]}" source --download-only "$pkg=$ver" \
       && dpkg-source -q -x --no-check ./*.dsc tree >/dev/null \
       && rm -f ./*.tar.* ./*.dsc) && break
    say "$pkg $ver could not be fetched; trying an older version"
    ver=
  done
  [[ -n $ver ]] || die "no version of $pkg could be fetched from $suite"
  printf '%s\n' "$ver" >"$SRC/$pkg/version"
  printf '%s\n' "$suite" >"$SRC/$pkg/suite"
  SRCVER=$ver
  SRCDIR=$SRC/$pkg/tree
}

# ---------------------------------------------------------------- keyed builds

# built NAME KEY: true when NAME was built with exactly this KEY.
built() { [[ -f $STAMPS/$1 && $(<"$STAMPS/$1") == "$2" ]]; }
mark_built() { mkdir -p "$STAMPS"; printf '%s\n' "$2" >"$STAMPS/$1"; }

# What a library is made with, word for word: its source version, its
# options (opts_NAME), its patches, the compilers and toolchain file it is
# built with, and the keys of the libraries it links against (read from their
# stamps, so rebuilding zlib rebuilds curl). The build functions' own text is
# not part of it: rewording a comment there rebuilds nothing.
# Comments and blank lines of the toolchain file count for nothing either.
toolchain_id() {
  printf 'cmake %s\n' "${CROSS_CMAKE[*]}"
  "$TRIPLE-gcc-posix" --version | head -1
  "$TRIPLE-g++-posix" --version | head -1
  printf 'mingw-w64 headers %s\n' "$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)"
  sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$TOOLCHAIN"
}
host_toolchain_id() { g++ --version | head -1; cmake --version | head -1; }
# A patch counts from its first hunk: its description is words.
patches_of() {
  local p
  for p in "$HERE"/patches/"$1"-*.patch; do
    [[ -e $p ]] && printf 'patch %s\n' "${p##*/}" && sed -n '/^--- /,$p' "$p"
  done
  return 0
}
# lib_key NAME VERSION TOOLCHAIN DEPENDENCY...
lib_key() {
  local name=$1 ver=$2 chain=$3 dep
  shift 3
  {
    printf 'source %s\n' "$ver"
    if declare -F "opts_$name" >/dev/null; then "opts_$name"; fi
    patches_of "$name"
    "$chain"
    for dep in "$@"; do
      [[ -f $STAMPS/$dep ]] || die "$name needs $dep, which is not built"
      printf 'with %s %s\n' "$dep" "$(<"$STAMPS/$dep")"
    done
  } | sha256sum | cut -d' ' -f1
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

# What every CMake-built library is configured with, besides its own options.
CROSS_CMAKE=(-G Ninja -DCMAKE_BUILD_TYPE=Release)
cmake_cross() {
  "${NICE[@]}" cmake "${CROSS_CMAKE[@]}" -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DWIN64_PREFIX="$PREFIX" -DCMAKE_INSTALL_PREFIX="$PREFIX" "$@"
}

# Qt's host tools (moc, rcc, uic, syncqt, qmake, tracegen, ...) of exactly the
# version cross-built: Debian 12 packages 6.4 only. A native build of the same
# source, tools only: everything but QtCore is off, and only the host_tools
# target is built. Its build folder is its own install prefix (a "non-prefix"
# build, which Qt uses in place), so nothing is installed; the cross build
# finds the tools' CMake packages under lib/cmake. The cross build needs every
# tool its own configuration adds, so none is switched off here but the
# Android deployment tool, which is never built when cross-compiling.
QT_HOST=$CACHE/qthost
opts_qthost() {
  printf '%s\n' -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DQT_UNITY_BUILD=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_gui=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_testlib=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_icu=OFF \
    -DFEATURE_glib=OFF -DFEATURE_zstd=OFF -DFEATURE_androiddeployqt=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
}
build_qthost() {
  local src=$1 opts=()
  mapfile -t opts < <(opts_qthost)
  rm -rf "$QT_HOST"
  "${NICE[@]}" cmake -G Ninja -S "$src" -B "$QT_HOST" -DCMAKE_INSTALL_PREFIX="$QT_HOST" \
    "${opts[@]}" >"$BLD/qthost.log" 2>&1 \
    || { tail -40 "$BLD/qthost.log"; die "Qt host tools: configure failed (log: $BLD/qthost.log)"; }
  "${NICE[@]}" cmake --build "$QT_HOST" --target host_tools -j "$JOBS" >>"$BLD/qthost.log" 2>&1 \
    || { tail -40 "$BLD/qthost.log"; die "Qt host tools: build failed (log: $BLD/qthost.log)"; }
}

# Only what a Widgets program and Qt Test need. Debian's +dfsg tarball lacks
# the wintab headers, hence no tablet events; opengl=no rather than OFF, which
# would leave dynamic GL half on; direct2d stays on, qwindows needs its
# DirectWrite font database, but the Direct2D platform plugin (a second
# qwindows) is not built. zlib is Qt's own copy, not a host DLL. A unity
# build (Qt's own option: 32 sources a compiler run) takes a fraction of the
# time on two cores; optimised for size (Qt's optimize_size, -Os), as nothing
# in this program waits on Qt's speed. Off as well,
# for size: what the program never draws or reads (PDF, Markdown, ODF, GIF,
# animations, the .ico plugin, session management). FreeType stays: the
# offscreen platform the window tests use draws with it. No stack clash
# protection: MinGW's GCC 12 stops with an internal error (in
# i386_pe_seh_unwind_emit) on functions with large frames, such as PCRE2's
# pcre2_dfa_match, and Windows probes every new stack page itself anyway.
# No stack protector either: Qt passes -fstack-protector-strong to the
# compiler only, and mingw-w64 10's runtime lacks __stack_chk_fail and
# __stack_chk_guard (GCC's libssp would have to be linked in by hand), so
# Qt6Core.dll does not link.
opts_qtbase() {
  printf '%s\n' -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DQT_BUILD_BENCHMARKS=OFF -DQT_GENERATE_SBOM=OFF -DQT_UNITY_BUILD=ON \
    -DFEATURE_optimize_size=ON \
    -DFEATURE_pdf=OFF -DFEATURE_textmarkdownreader=OFF -DFEATURE_textmarkdownwriter=OFF \
    -DFEATURE_textodfwriter=OFF -DFEATURE_gif=OFF -DFEATURE_ico=OFF -DFEATURE_movie=OFF \
    -DFEATURE_sessionmanager=OFF -DFEATURE_stack_clash_protection=OFF \
    -DFEATURE_stack_protector=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_icu=OFF -DFEATURE_glib=OFF -DFEATURE_zstd=OFF -DFEATURE_jpeg=OFF \
    -DFEATURE_tabletevent=OFF -DINPUT_opengl=no -DFEATURE_direct2d1_1=OFF \
    -DFEATURE_system_zlib=OFF \
    -DFEATURE_system_png=OFF -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_sql_sqlite=OFF
}
build_qtbase() {
  local src=$1 b=$BLD/qtbase opts=()
  mapfile -t opts < <(opts_qtbase)
  cmake_cross -S "$src" -B "$b" -DQT_HOST_PATH="$QT_HOST" \
    -DQT_HOST_PATH_CMAKE_DIR="$QT_HOST/lib/cmake" \
    -DCMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES="$UIA_INCLUDE" "${opts[@]}" >"$b.log" 2>&1 \
    || { tail -40 "$b.log"; die "qtbase: configure failed (log: $b.log)"; }
  # Windows' own parts first (the platform plugin, the style, the Win32 and
  # Direct3D code): where MinGW's headers fall short, the build stops in
  # minutes rather than after most of an hour.
  local first=()
  mapfile -t first < <(ninja -C "$b" -t targets all \
    | sed -n 's/^\([^:]*\(_win\|windows\|d3d\|dwrite\|dxgi\)[^:]*\.obj\): CXX_COMPILER.*/\1/p')
  if ((${#first[@]})); then
    "${NICE[@]}" ninja -C "$b" -j "$JOBS" "${first[@]}" >>"$b.log" 2>&1 \
      || { tail -40 "$b.log"; die "qtbase: build failed (log: $b.log)"; }
  fi
  "${NICE[@]}" cmake --build "$b" -j "$JOBS" >>"$b.log" 2>&1 \
    || { tail -40 "$b.log"; die "qtbase: build failed (log: $b.log)"; }
  cmake --install "$b" >>"$b.log" 2>&1 || die "qtbase: install failed (log: $b.log)"
}

# Qt's UI Automation code (how Narrator and other screen readers read every
# window) is written for mingw-w64 11 and later. Debian 12's mingw-w64 10
# declares only four of the provider interfaces it implements, and names a
# parameter of UiaRaiseAutomationPropertyChangedEvent `new`, which C++ cannot
# compile. Qt for Windows is therefore compiled with the four UI Automation
# headers of Debian 13's mingw-w64, found before the system's. They hold COM
# interface declarations, whose layout is Windows' own, and the UI Automation
# functions, which Qt's MinGW build looks up in UIAutomationCore.dll at run
# time: nothing in them depends on the rest of the newer runtime. They come
# from the binary package (headers are data, the same on every host); the
# mirror here lacks the source package of Debian 13's mingw-w64.
UIA_INCLUDE=$CACHE/mingw-uia/include
UIA_HEADERS=(uiautomation.h uiautomationclient.h uiautomationcore.h uiautomationcoreapi.h)
build_uia_headers() {
  local dir=$CACHE/mingw-uia h
  unpack_binary_package mingw-w64-common "$1" "$dir"
  mkdir -p "$UIA_INCLUDE"
  for h in "${UIA_HEADERS[@]}"; do
    install -m 644 "$dir/x/usr/share/mingw-w64/include/$h" "$UIA_INCLUDE/"
  done
  rm -rf "$dir/x"
}

# data_step NAME PACKAGE BUILD-FUNCTION: a step made of the data of one of
# trixie's binary packages, keyed by the package's newest version there, which
# BUILD-FUNCTION is given (and unpack_binary_package the apt state for).
data_step() {
  local name=$1 pkg=$2 ver key
  apt_update_once trixie-binary
  ver=$(apt-cache "${APT_OPTS[@]}" show "$pkg" 2>/dev/null \
          | awk '/^Version:/ {print $2}' | sort -V -r | head -1)
  [[ -n $ver ]] || die "$name: no $pkg in trixie"
  key=$(printf '%s %s\n' "$name" "$ver" | sha256sum | cut -d' ' -f1)
  if built "$name" "$key"; then
    say "$name $ver: built already"
  else
    say "fetching $name $ver"
    "$3" "$ver"
    mark_built "$name" "$key"
  fi
}

# The ICU data the program reads: every converter (*.cnv) and the alias table,
# so any charset name a page declares opens as it does on Linux. Lower-casing
# with the root locale and the UTF-8 and Latin-1 converters are compiled into
# ICU's common library and need no data; nothing of locales, collation or
# break iteration is used. Item names as icupkg lists them; shell patterns.
ICU_DATA_KEEP=('*.cnv' 'cnvalias.icu')
opts_icu() {
  printf '%s\n' --disable-tools --disable-tests --disable-samples --disable-extras \
    --with-data-packaging=library "keep ${ICU_DATA_KEEP[*]}"
}
build_icu() {
  local src=$1/source nat=$BLD/icu-native cross=$BLD/icu-cross opts=() item pat keep
  mapfile -t opts < <(opts_icu | grep '^--')
  rm -rf "$nat" "$cross"
  mkdir -p "$nat" "$cross"
  # A cross build of ICU needs the tools and data of a native build of the same
  # source.
  (cd "$nat" && "${NICE[@]}" "$src/configure" --disable-tests --disable-samples \
     --disable-extras >"$nat.log" 2>&1 && "${NICE[@]}" make -j "$JOBS" >>"$nat.log" 2>&1) \
    || { tail -40 "$nat.log"; die "icu (native): build failed (log: $nat.log)"; }
  # The data, cut down with the native icupkg to the items kept.
  local dat=("$src"/data/in/icudt*l.dat) icupkg=("env" "LD_LIBRARY_PATH=$nat/lib" "$nat/bin/icupkg")
  "${icupkg[@]}" -l "${dat[0]}" >"$cross.items" || die "icu: cannot list ${dat[0]}"
  : >"$cross.remove.txt"
  while read -r item; do
    keep=0
    for pat in "${ICU_DATA_KEEP[@]}"; do
      # shellcheck disable=SC2254  # the patterns are meant to match
      case $item in $pat) keep=1 ;; esac
    done
    ((keep)) || printf '%s\n' "$item" >>"$cross.remove.txt"
  done <"$cross.items"
  "${icupkg[@]}" -r "$cross.remove.txt" "${dat[0]}" "$cross.dat" >>"$nat.log" 2>&1 \
    || die "icu: icupkg could not cut the data down (log: $nat.log)"
  # TRIPLE is a fixed word without spaces.
  # shellcheck disable=SC2086
  (cd "$cross" && "${NICE[@]}" "$src/configure" --host=$TRIPLE --prefix="$PREFIX" \
     --with-cross-build="$nat" "${opts[@]}" \
     CC=$TRIPLE-gcc-posix CXX=$TRIPLE-g++-posix >"$cross.log" 2>&1 \
     && "${NICE[@]}" make -j "$JOBS" ICUDATA_SOURCE_ARCHIVE="$cross.dat" >>"$cross.log" 2>&1 \
     && make install ICUDATA_SOURCE_ARCHIVE="$cross.dat" >>"$cross.log" 2>&1) \
    || { tail -40 "$cross.log"; die "icu: build failed (log: $cross.log)"; }
}

# CMake rather than its configure: Debian's patches touch Makefile.am, so the
# autotools build would want automake. Only the HTML/XML parser and its tree:
# no iconv (pages are converted to UTF-8 with ICU before parsing), no zlib or
# lzma, no network code, no Python, no programs, and none of the XML tools
# the program never calls (XPath, XPointer, XInclude, schemas, catalogs,
# canonical XML, the reader and writer interfaces, patterns, regular
# expressions, the deprecated APIs).
opts_libxml2() {
  printf '%s\n' -DBUILD_SHARED_LIBS=ON -DLIBXML2_WITH_ICONV=OFF \
    -DLIBXML2_WITH_ICU=OFF -DLIBXML2_WITH_ZLIB=OFF -DLIBXML2_WITH_LZMA=OFF \
    -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_HTTP=OFF -DLIBXML2_WITH_PYTHON=OFF \
    -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_MODULES=OFF \
    -DLIBXML2_WITH_DEBUG=OFF -DLIBXML2_WITH_XPATH=OFF -DLIBXML2_WITH_XPTR=OFF \
    -DLIBXML2_WITH_XINCLUDE=OFF -DLIBXML2_WITH_SCHEMAS=OFF -DLIBXML2_WITH_SCHEMATRON=OFF \
    -DLIBXML2_WITH_CATALOG=OFF -DLIBXML2_WITH_C14N=OFF -DLIBXML2_WITH_READER=OFF \
    -DLIBXML2_WITH_WRITER=OFF -DLIBXML2_WITH_PATTERN=OFF -DLIBXML2_WITH_REGEXPS=OFF \
    -DLIBXML2_WITH_LEGACY=OFF -DLIBXML2_WITH_DOCB=OFF
}
build_libxml2() { cmake_lib libxml2 "$1"; }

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

# HTTPS through Windows' own TLS (Schannel) and certificate store, and gzip
# transfer decoding with this zlib; nothing else: no protocol but HTTP(S)
# (curl's own HTTP_ONLY, a fifth of the DLL).
opts_curl() {
  printf '%s\n' -DBUILD_SHARED_LIBS=ON -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON \
    -DENABLE_CURL_MANUAL=OFF -DBUILD_LIBCURL_DOCS=OFF -DBUILD_MISC_DOCS=OFF \
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF \
    -DCURL_ZLIB=ON -DZLIB_INCLUDE_DIR="$PREFIX/include" \
    -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DCURL_USE_LIBSSH2=OFF \
    -DCURL_USE_LIBPSL=OFF -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_DISABLE_LDAP=ON \
    -DENABLE_UNICODE=ON
}
build_curl() { cmake_lib curl "$1"; }

# Static: the test binaries carry it, the zip never does.
opts_googletest() { printf '%s\n' -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON; }
build_googletest() { cmake_lib googletest "$1"; }

# cmake_lib NAME SOURCE: configure with opts_NAME, build, install.
cmake_lib() {
  local name=$1 src=$2 b=$BLD/$1 opts=()
  mapfile -t opts < <("opts_$name")
  cmake_cross -S "$src" -B "$b" "${opts[@]}" >"$b.log" 2>&1 \
    || { tail -40 "$b.log"; die "$name: configure failed (log: $b.log)"; }
  "${NICE[@]}" cmake --build "$b" -j "$JOBS" >>"$b.log" 2>&1 \
    || { tail -40 "$b.log"; die "$name: build failed (log: $b.log)"; }
  cmake --install "$b" >>"$b.log" 2>&1 || die "$name: install failed (log: $b.log)"
}

# OpenSSL and cpp-httplib are for the tests alone: the loopback HTTPS server
# the lookup tests talk to. The program itself speaks TLS through Schannel.
# Only the libraries: no openssl.exe, engines or loadable providers.
opts_openssl() {
  printf '%s\n' mingw64 shared no-asm no-tests no-engine no-module no-legacy
}
build_openssl() {
  local src=$1 b=$BLD/openssl opts=()
  mapfile -t opts < <(opts_openssl)
  rm -rf "$b"
  mkdir -p "$b"
  (cd "$b" && "${NICE[@]}" perl "$src/Configure" "${opts[@]}" --cross-compile-prefix="$TRIPLE-" \
     --prefix="$PREFIX" --libdir=lib >"$b.log" 2>&1 \
     && "${NICE[@]}" make -j "$JOBS" build_libs >>"$b.log" 2>&1 \
     && make install_dev install_runtime_libs >>"$b.log" 2>&1) \
    || { tail -40 "$b.log"; die "openssl: build failed (log: $b.log)"; }
}

# The whole single header, as the project ships it: Debian's package splits it
# into a header and a Linux library.
opts_httplib() { printf '%s\n' 'httplib.h as it is'; }
build_httplib() {
  mkdir -p "$PREFIX/include"
  install -m 644 "$1/httplib.h" "$PREFIX/include/httplib.h"
}

# Qt's Japanese catalogue of the same Qt version. The source package
# (qt6-translations) is not on the mirror here, so the compiled catalogue
# comes from trixie's binary package qt6-translations-l10n, fetched with the
# private apt and unpacked without installing it: it is data, the same on
# every platform.
build_translations() {
  local dir=$CACHE/translations-deb
  unpack_binary_package qt6-translations-l10n "$1" "$dir"
  mkdir -p "$PREFIX/translations"
  install -m 644 "$dir/x/usr/share/qt6/translations/qtbase_ja.qm" "$PREFIX/translations/"
}

# unpack_binary_package PACKAGE VERSION DIR: trixie's binary package, fetched
# with the private apt (as data_step left it) and unpacked without installing
# it into DIR/x (DIR made afresh).
unpack_binary_package() {
  local pkg=$1 ver=$2 dir=$3 deb
  rm -rf "$dir"
  mkdir -p "$dir/x"
  (cd "$dir" && apt-get -qq "${APT_OPTS[@]}" download "$pkg=$ver") \
    || die "could not fetch $pkg $ver"
  deb=("$dir"/*.deb)
  dpkg-deb -x "${deb[0]}" "$dir/x"
  rm -f "${deb[@]}"
}

# lib NAME SOURCE-PACKAGE SUITE TOOLCHAIN [DEPENDENCY...]: fetch, then build
# unless built with the same key.
lib() {
  local name=$1 pkg=$2 suite=$3 chain=$4 key
  shift 4
  fetch_source "$pkg" "$suite"
  key=$(lib_key "$name" "$SRCVER" "$chain" "$@")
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
  for pkg in qt6-base icu libxml2 zlib curl; do
    fetch_source "$pkg" trixie
  done
  for pkg in googletest openssl cpp-httplib; do
    fetch_source "$pkg" bookworm
  done
  # The quick ones first: the core and its tests can be built and tried under
  # Wine while Qt builds.
  lib icu icu trixie toolchain_id
  lib libxml2 libxml2 trixie toolchain_id
  lib zlib zlib trixie toolchain_id
  lib curl curl trixie toolchain_id zlib
  lib googletest googletest bookworm toolchain_id
  lib openssl openssl bookworm toolchain_id
  lib httplib cpp-httplib bookworm toolchain_id
  lib qthost qt6-base trixie host_toolchain_id
  data_step uiaheaders mingw-w64-common build_uia_headers
  lib qtbase qt6-base trixie toolchain_id qthost uiaheaders
  # trixie's catalogue is of the same Qt version as its qtbase.
  data_step translations qt6-translations-l10n build_translations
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

# Wine's processes of this checkout's prefixes (the tests' one and the
# installer test's, all under $OUT): their wineservers, the programs they run
# and Wine's own services (services.exe, winedevice.exe, ...): Wine's
# executables with such a WINEPREFIX in their environment (this script and its
# tools have it too, but are not Wine's).
wine_processes() {
  local p env
  for p in /proc/[0-9]*; do
    [[ $(readlink "$p/exe" 2>/dev/null) == /usr/lib/wine/* ]] || continue
    env=$(tr '\0' '\n' <"$p/environ" 2>/dev/null) || continue
    [[ $'\n'$env$'\n' == *$'\n'"WINEPREFIX=$OUT/"* ]] && printf '%s\n' "${p#/proc/}"
  done
  return 0
}

# Ends this prefix's server and what it runs, whoever started it (the tests,
# the end-to-end run, a Wine program's own start): -k ends the server of this
# WINEPREFIX only, -w waits until it is gone.
stop_wineserver() {
  if [[ -d $WINEPREFIX ]]; then
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    timeout 30 /usr/lib/wine/wineserver -w 2>/dev/null || true
  fi
  [[ -n $WINESERVER_PID ]] && { wait "$WINESERVER_PID" 2>/dev/null || true; }
  WINESERVER_PID=
  local left
  left=$(wine_processes | tr '\n' ' ')
  if [[ -n $left ]]; then
    say "ending Wine processes of the prefixes in $OUT left running: $left"
    # shellcheck disable=SC2086  # a list of process ids
    kill -9 $left 2>/dev/null || true
  fi
}
# On every way out: the end, a failure (set -e, die) or an interrupt.
trap stop_wineserver EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The fonts the window asks for, under their Windows names: "Meiryo UI"
# (regular and bold) is Noto Sans CJK JP, and "Segoe UI Symbol" (the last font
# Qt falls back to on Windows, where it holds ↩ and ⌘) is DejaVu Sans, which
# has both. Qt 6.8 finds fonts on Windows through DirectWrite, which knows a
# font by the family name inside its file and does not read GDI's
# replacement table, so these are copies with only their names changed
# (font_renamed.py, with Debian's fontTools, hence /usr/bin/python3 whatever
# python3 comes first on the path), installed as Windows installs its own:
# into C:\windows\Fonts, each named in the registry (fonts.reg).
WINE_FONTS=$OUT/wine-fonts
WINE_FONT_FILES=(
  "meiryoui.otf|/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc|0|Meiryo UI|Meiryo UI (TrueType)"
  "meiryouib.otf|/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc|0|Meiryo UI|Meiryo UI Bold (TrueType)"
  "seguisym.ttf|/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf|0|Segoe UI Symbol|Segoe UI Symbol (TrueType)"
)
wine_fonts_key() {
  {
    dpkg-query -W -f='${Version}\n' fonts-noto-cjk fonts-dejavu-core python3-fonttools
    printf '%s\n' "${WINE_FONT_FILES[@]}"
    sed -n '/^import/,$p' "$HERE/font_renamed.py"
  } | sha256sum | cut -d' ' -f1
}
make_wine_fonts() {
  local key entry file src index family entry_name
  key=$(wine_fonts_key)
  [[ -f $WINE_FONTS/key && $(<"$WINE_FONTS/key") == "$key" ]] && return 0
  say "the Wine prefix's fonts, in $WINE_FONTS"
  rm -rf "$WINE_FONTS"
  mkdir -p "$WINE_FONTS"
  {
    printf 'REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]\n'
    for entry in "${WINE_FONT_FILES[@]}"; do
      IFS='|' read -r file src index family entry_name <<<"$entry"
      /usr/bin/python3 "$HERE/font_renamed.py" "$src" "$index" "$family" "$WINE_FONTS/$file" \
        || die "could not write $WINE_FONTS/$file"
      printf '"%s"="%s"\n' "$entry_name" "$file"
    done
  } >"$WINE_FONTS/fonts.reg"
  printf '%s\n' "$key" >"$WINE_FONTS/key"
}

# The Wine prefix the tests and the end-to-end run use, one per checkout (in
# its build folder), so ending its server at the end of a run never touches
# another checkout's run; with the fonts above.
prepare_wine_prefix() {
  local stamp=$WINEPREFIX/.uk-lemma-fonts key
  make_wine_fonts
  key=$(<"$WINE_FONTS/key")
  [[ -f $stamp && $(<"$stamp") == "$key" && -d $WINEPREFIX/drive_c ]] && return 0
  say "making the Wine prefix $WINEPREFIX"
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  install_wine_fonts /usr/lib/wine/wine64 "$WINE_FONTS"
  /usr/lib/wine/wineserver -w
  printf '%s\n' "$key" >"$stamp"
}

# ---------------------------------------------------------------- the program

configure_program() {
  local dir=$1
  shift
  mkdir -p "$dir"
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DWIN64_PREFIX="$PREFIX" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DQT_HOST_PATH="$QT_HOST" -DQT_HOST_PATH_CMAKE_DIR="$QT_HOST/lib/cmake" \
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

# The Qt plugins the program loads: the Windows platform, and the style Qt 6.7+
# draws Windows 10 and 11 with (one plugin holding the windowsvista and
# windows11 styles). No image format plugin: the icons are PNG, which QtGui
# reads itself.
STAGE_PLUGINS=(platforms/qwindows.dll styles/qmodernwindowsstyle.dll)

# stage_program EXE DIR: the program and everything it loads, stripped.
stage_program() {
  local exe=$1 dir=$2 f subsystem plugins=()
  rm -rf "$dir"
  mkdir -p "$dir/translations"
  cp "$exe" "$dir/uk-lemma.exe"
  for f in "${STAGE_PLUGINS[@]}"; do
    mkdir -p "$dir/${f%/*}"
    cp "$PREFIX/plugins/$f" "$dir/$f"
    plugins+=("$dir/$f")
  done
  cp "$PREFIX/translations/qtbase_ja.qm" "$dir/translations/"
  while read -r f; do
    cp "$f" "$dir/"
  done < <(imported_dlls "$dir/uk-lemma.exe" "${plugins[@]}")
  # Every symbol: a DLL's exports are in its export table, which stays.
  find "$dir" \( -name '*.exe' -o -name '*.dll' \) -exec "$TRIPLE-strip" --strip-all {} +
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
# shellcheck source=wine_fonts.sh
. "$HERE/wine_fonts.sh"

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
