#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# Cross-builds uk-lemma for 64-bit Windows on Debian 12, tests it under Wine and
# stages build/win64/uk-lemma-<version>-win64.zip and the installer
# build/win64/uk-lemma-<version>-win64.msi, which it then tries as a user would.
#
#   packaging/windows/build.sh [--archive URL]
#                              [--sign-pkcs12 FILE --sign-password-file FILE]
#                              [--sign-ca-file FILE]
#                              [all|libs|app|wine|test|zip|e2e|msi|sources|install-test|repro|
#                               repro-cold]
#
# The Windows libraries are built from the sources sources.tsv names, each
# fetched and checked against its SHA-256, by the recipes in
# libraries/CMakeLists.txt (one ExternalProject each), into
# ${XDG_CACHE_HOME:-$HOME/.cache}/uk-lemma-win64, which every checkout on the
# machine shares under a lock. packaging/windows/README.md tells the whole of it.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/uk-lemma-win64
PREFIX=$CACHE/prefix          # what the Windows libraries install
QT_HOST=$CACHE/qthost         # Qt's host tools, used in place
OUT=$ROOT/build/win64
TRIPLE=x86_64-w64-mingw32
JOBS=4

export WIN64_PREFIX=$PREFIX
export WINEPREFIX=$OUT/wine
export WINEDEBUG=-all
# shellcheck disable=SC2034  # used by e2e.sh, which this script sources
WINE=$HERE/wine-run.sh
TOOLCHAIN=$HERE/toolchain-mingw64.cmake

PACKAGES=(
  # the cross build, and Wine to run what it makes
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine ninja-build cmake make
  dpkg-dev curl zip unzip python3 python3-fonttools
  # Qt's host tools, built from the same source as Qt for Windows
  g++
  # the native fake dictionary and test certificates for the end-to-end run
  pkg-config libcurl4-openssl-dev libicu-dev libxml2-dev zlib1g-dev
  googletest libgtest-dev libcpp-httplib-dev libssl-dev openssl
  # the window under Xvfb, its fonts, and the screenshot
  xvfb xauth xdotool xclip imagemagick fonts-noto-cjk fonts-dejavu-core
  # the program's icon (librsvg renders it, ImageMagick sizes it, icotool packs
  # it), the installer
  # (wixl; msibuild and msiinfo from msitools), wrestool to list resources,
  # and Authenticode signatures
  librsvg2-bin icoutils wixl msitools osslsigncode faketime
)

say() { printf '%s\n' "windows: $*" >&2; }
die() { say "$*"; exit 1; }

# shellcheck source=../../tools/packages.sh
. "$ROOT/tools/packages.sh"
# shellcheck source=../../tools/archive.sh
. "$ROOT/tools/archive.sh"

# ---------------------------------------------------------------- options

# --archive URL: the Debian archive the sources are fetched from, in place of
# the one the machine's apt sources name (a local mirror, or the archive's
# snapshot service for a file the archive has dropped).
# --sign-pkcs12 FILE and --sign-password-file FILE (or the environment's
# UK_LEMMA_SIGN_PKCS12 and UK_LEMMA_SIGN_PASSWORD_FILE): the code-signing
# certificate a release is signed with; --sign-ca-file FILE (or
# UK_LEMMA_SIGN_CA_FILE): the certificate authorities its signatures are
# checked against, the system's by default; then the step, if any.
SIGN_PKCS12=${UK_LEMMA_SIGN_PKCS12:-}
SIGN_PASSWORD_FILE=${UK_LEMMA_SIGN_PASSWORD_FILE:-}
SIGN_CA_FILE=${UK_LEMMA_SIGN_CA_FILE:-/etc/ssl/certs/ca-certificates.crt}
ARCHIVE=
STEP=
parse_options() {
  while (($#)); do
    case $1 in
      --archive) (($# > 1)) || die "--archive needs a URL"; ARCHIVE=${2%/}; shift 2 ;;
      --sign-pkcs12) (($# > 1)) || die "--sign-pkcs12 needs a file"; SIGN_PKCS12=$2; shift 2 ;;
      --sign-password-file)
        (($# > 1)) || die "--sign-password-file needs a file"; SIGN_PASSWORD_FILE=$2; shift 2 ;;
      --sign-ca-file) (($# > 1)) || die "--sign-ca-file needs a file"; SIGN_CA_FILE=$2; shift 2 ;;
      -*) die "unknown option: $1" ;;
      *) [[ -z $STEP ]] || die "one step at a time: $STEP, $1"; STEP=$1; shift ;;
    esac
  done
  if [[ -n $SIGN_PKCS12 || -n $SIGN_PASSWORD_FILE ]]; then
    [[ -f $SIGN_PKCS12 ]] || die "signing: no certificate file ${SIGN_PKCS12:-(none given)}"
    [[ -f $SIGN_PASSWORD_FILE ]] \
      || die "signing: no password file ${SIGN_PASSWORD_FILE:-(none given)}"
    [[ -f $SIGN_CA_FILE ]] || die "signing: no certificate authorities file $SIGN_CA_FILE"
    SIGN_PKCS12=$(realpath "$SIGN_PKCS12")
    SIGN_PASSWORD_FILE=$(realpath "$SIGN_PASSWORD_FILE")
    SIGN_CA_FILE=$(realpath "$SIGN_CA_FILE")
  fi
}

# The time every made file carries: the commit's, or where there is no git
# checkout, the newest source file's.
source_date_epoch() {
  if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null) \
      || SOURCE_DATE_EPOCH=$(find "$ROOT" -path "$ROOT/build" -prune -o -type f -printf '%T@\n' \
                               | sort -n | tail -1 | cut -d. -f1)
  fi
  export SOURCE_DATE_EPOCH
}

# ---------------------------------------------------------------- the cache's lock

# Every checkout on the machine builds into one cache: one run at a time. The
# lock is held (on file descriptor 9) until this script ends, however it ends.
lock_cache() {
  mkdir -p "$CACHE"
  exec 9>"$CACHE/lock"
  if ! flock -n 9; then
    say "waiting for another build using $CACHE (its lock: $CACHE/lock)"
    flock 9
    say "the other build is done; going on"
  fi
}

# ---------------------------------------------------------------- sources

# archive_address: ARCHIVE, the archive's address: --archive's, or else the
# first Debian archive of the machine's apt sources. Asked only when a file
# must be fetched: a full cache needs no archive.
archive_address() {
  [[ -n $ARCHIVE ]] && return 0
  ARCHIVE=$(debian_archive /etc/apt) \
    || die "no Debian archive in /etc/apt/sources.list or /etc/apt/sources.list.d/; give one with --archive URL"
  say "fetching from $ARCHIVE (the apt sources'; --archive URL for another)"
}

# fetch FILE PATH SHA256 WHAT: FILE (in the downloads folder) holds the
# content of PATH in the archive and has that SHA-256, fetched unless it has
# already.
DOWNLOADS=$CACHE/downloads
fetch() {
  local file=$DOWNLOADS/$1 url sha=$3 what=$4 got
  [[ -f $file && $(sha256sum <"$file" | cut -d' ' -f1) == "$sha" ]] && return 0
  archive_address
  url=$ARCHIVE/$2
  mkdir -p "$DOWNLOADS"
  local err
  err=$(archive_fetch "$url" "$file.part" 2>&1) || die "$what: $err"
  got=$(sha256sum <"$file.part" | cut -d' ' -f1)
  [[ $got == "$sha" ]] || die "$what: $url has SHA-256 $got, not the $sha sources.tsv names"
  mv "$file.part" "$file"
}

# dsc_files DSC: the files a .dsc names, one "SHA256 SIZE NAME" a line.
dsc_files() {
  sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\} .*\)/\1/p' "$1"
}

# fetch_sources: every source of sources.tsv, fetched, checked and unpacked
# into $CACHE/src/NAME-VERSION (a Debian source package with Debian's patches
# applied; a binary package's files as they would be installed), before
# anything is built: a source that cannot be had stops the build at once. An
# installed host package must have the version named; a source-only package
# is fetched and checked, not unpacked. Sets SOURCE_TREES, the superbuild's
# -DSRC_NAME=TREE arguments.
SOURCE_TREES=()
fetch_sources() {
  local name ver use url sha what tree dir f fsha installed
  while IFS=$'\t' read -r name ver use url sha; do
    [[ -z $name || $name == '#'* ]] && continue
    what="$name $ver"
    if [[ $use == host ]]; then
      installed=$(installed_version "$name")
      [[ $installed == "$ver" ]] \
        || die "$what: installed is ${installed:-nothing}; sources.tsv names $ver"
      continue
    fi
    if [[ $use == source ]]; then
      fetch "${url##*/}" "$url" "$sha" "$what"
      [[ $(sed -n 's/^Version: //p' "$DOWNLOADS/${url##*/}") == "$ver" ]] \
        || die "$what: ${url##*/} is of another version"
      while read -r fsha _ f; do
        fetch "$f" "${url%/*}/$f" "$fsha" "$what"
      done < <(dsc_files "$DOWNLOADS/${url##*/}")
      continue
    fi
    tree=$CACHE/src/$name-${ver//:/_}
    SOURCE_TREES+=("-DSRC_$name=$tree")
    [[ -f $tree.sha256 && $(<"$tree.sha256") == "$sha" && -d $tree ]] && continue
    fetch "${url##*/}" "$url" "$sha" "$what"
    rm -rf "$tree" "$tree.sha256"
    case $url in
      *.dsc)
        # The .dsc names its version and the SHA-256 of each of its files.
        [[ $(sed -n 's/^Version: //p' "$DOWNLOADS/${url##*/}") == "$ver" ]] \
          || die "$what: ${url##*/} is of another version"
        dir=${url%/*}
        local files=()
        while read -r fsha _ f; do
          fetch "$f" "$dir/$f" "$fsha" "$what"
          files+=("$f")
        done < <(dsc_files "$DOWNLOADS/${url##*/}")
        say "unpacking $what"
        # Every file was checked above; the signature is the archive's.
        # dpkg-source leaves a copy of the tarballs beside the tree.
        mkdir -p "$CACHE/src"
        dpkg-source -q -x --no-check "$DOWNLOADS/${url##*/}" "$tree" >/dev/null \
          || die "$what: dpkg-source could not unpack it"
        for f in "${files[@]}"; do rm -f "$CACHE/src/$f"; done
        ;;
      *.deb)
        mkdir -p "$tree"
        dpkg-deb -x "$DOWNLOADS/${url##*/}" "$tree" || die "$what: dpkg-deb could not unpack it"
        ;;
      *) die "$what: sources.tsv: a path ends in .dsc or .deb" ;;
    esac
    printf '%s\n' "$sha" >"$tree.sha256"
  done <"$HERE/sources.tsv"
}

# ---------------------------------------------------------------- the libraries

# The recipes, the toolchain file and the Wine wrapper it names are copied
# into the cache, and the libraries are built from there: the cache's build
# is bound to one folder, which every checkout shares. A file is copied only
# when its content changed.
RECIPES=$CACHE/recipes
SUPERBUILD=$CACHE/superbuild
copy_recipes() {
  local f
  mkdir -p "$RECIPES"
  for f in libraries/CMakeLists.txt libraries/icu_data.cmake toolchain-mingw64.cmake wine-run.sh; do
    cmp -s "$HERE/$f" "$RECIPES/${f##*/}" || cp "$HERE/$f" "$RECIPES/${f##*/}"
  done
}

# The libraries are built without the project's SOURCE_DATE_EPOCH: each
# recipe gives its library the time of its own source, so the commit's time
# reaches the program's own files alone.
build_libs() {
  local t0=$SECONDS
  fetch_sources
  copy_recipes
  say "the libraries: configuring $SUPERBUILD"
  env -u SOURCE_DATE_EPOCH cmake -S "$RECIPES" -B "$SUPERBUILD" -G Ninja -DCACHE_DIR="$CACHE" \
    "${SOURCE_TREES[@]}" >"$CACHE/superbuild.log" 2>&1 \
    || { tail -30 "$CACHE/superbuild.log"; die "the libraries: configure failed"; }
  say "the libraries: building what changed (logs: $SUPERBUILD/*-prefix/src/*-stamp/*.log)"
  # Two libraries at once at most, each with its own jobs.
  env -u SOURCE_DATE_EPOCH ninja -C "$SUPERBUILD" -j 2 >>"$CACHE/superbuild.log" 2>&1 \
    || { grep -v '^\[' "$CACHE/superbuild.log" | tail -60 >&2
         die "the libraries: build failed (log: $CACHE/superbuild.log)"; }
  grep -o 'Performing build step for .[a-z0-9-]*.' "$CACHE/superbuild.log" | sed 's/^/windows: /' >&2 || true
  say "the libraries: done in $((SECONDS - t0)) s"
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

# configure_program DIR OPTION...: the program's build folder DIR. The
# compilers write the library cache's path, the checkout's and the build
# folder's as fixed names (the last map that matches wins), so the program is
# the same wherever these are.
#
# The linker lays out the import tables in the order of the names of the
# import libraries it reads, mingw-w64's own (/usr/...) among them, so a cache
# whose path sorts before /usr and one that sorts after give two programs.
# The libraries are therefore reached through a link in the build folder,
# which CMake names relative to it: the order is the same wherever the cache
# is.
configure_program() {
  local dir=$1 maps prefix fresh=()
  shift
  mkdir -p "$dir"
  prefix=$dir/win64-prefix
  ln -sfn "$PREFIX" "$prefix"
  # CMake remembers every library it found by its path: a folder configured
  # against another prefix path starts from an empty CMake cache, or it
  # would link what it found there.
  if [[ -f $dir/CMakeCache.txt \
        && $(sed -n 's/^WIN64_PREFIX:[A-Z]*=//p' "$dir/CMakeCache.txt") != "$prefix" ]]; then
    fresh=(--fresh)
  fi
  maps="-ffile-prefix-map=$CACHE=/uk-lemma-win64 -ffile-prefix-map=$ROOT=/uk-lemma"
  maps+=" -ffile-prefix-map=$dir=/uk-lemma-build"
  cmake "${fresh[@]}" -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" \
    -DCMAKE_C_FLAGS="$maps" -DCMAKE_CXX_FLAGS="$maps" \
    -DWIN64_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
    -DQT_HOST_PATH="$QT_HOST" -DQT_HOST_PATH_CMAKE_DIR="$QT_HOST/lib/cmake" \
    -DUK_LEMMA_BUILD_BENCH=OFF "$@" >"$dir/configure.log" 2>&1 \
    || { tail -30 "$dir/configure.log"; die "configure of $dir failed"; }
}

build_program() {
  say "building the program and its tests in $OUT"
  configure_program "$OUT" -DUK_LEMMA_BUILD_APP=ON
  # rcc writes SOURCE_DATE_EPOCH into the resources it compiles, yet its
  # outputs depend on the resource files alone: a new commit time must
  # rebuild them, or an incremental build ships the previous commit's time.
  if [[ $(cat "$OUT/source-date-epoch" 2>/dev/null) != "$SOURCE_DATE_EPOCH" ]]; then
    find "$OUT" -path '*/.qt/rcc/qrc_*.cpp' ! -name '*_init.cpp' -delete
  fi
  # Test discovery runs the test binaries under Wine as they are linked.
  start_wineserver
  cmake --build "$OUT" -j "$JOBS"
  printf '%s\n' "$SOURCE_DATE_EPOCH" >"$OUT/source-date-epoch"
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
  # Every symbol: a DLL's exports are in its export table, which stays. strip
  # writes SOURCE_DATE_EPOCH into a PE header as its time: 0 keeps the
  # linker's, so a file is the same whichever commit staged it.
  find "$dir" \( -name '*.exe' -o -name '*.dll' \) \
    -exec env SOURCE_DATE_EPOCH=0 "$TRIPLE-strip" --strip-all {} +
  # A console program would open a console window beside the window.
  subsystem=$($TRIPLE-objdump -p "$dir/uk-lemma.exe" | sed -n 's/^Subsystem[[:space:]]*//p')
  [[ $subsystem == *"(Windows GUI)" ]] \
    || die "$dir/uk-lemma.exe is a ${subsystem:-?} program, not a Windows GUI one"
  # Every component's licence beside it (licenses.sh).
  collect_licenses "$dir" "$(project_version)"
  check_licenses "$dir"
  [[ -z $SIGN_PKCS12 ]] || sign_file "$dir/uk-lemma.exe" "$SIGN_PKCS12" "$SIGN_PASSWORD_FILE"
  fix_times "$dir"
}

# fix_times DIR: every file and folder in DIR with the same time, mode and
# the commit's time, which the zip and the installer's cabinet record.
fix_times() {
  find "$1" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# ---------------------------------------------------------------- signatures

# sign_file FILE PKCS12 PASSWORD-FILE: FILE (an .exe or .msi) signed in place
# with Authenticode, SHA-256, then checked. The password is read from its
# file by osslsigncode alone; without a time-stamp server (there is no
# network here), the signature is valid while the certificate is.
sign_file() {
  local file=$1 p12=$2 pass=$3
  rm -f "$file.signed"
  osslsigncode sign -pkcs12 "$p12" -readpass "$pass" -h sha256 -n "uk-lemma" \
    -in "$file" -out "$file.signed" >"$file.sign.log" 2>&1 \
    || { cat "$file.sign.log" >&2; die "signing ${file##*/} failed"; }
  mv "$file.signed" "$file"
  rm -f "$file.sign.log"
  say "signed ${file##*/}"
}

# verify_signature FILE CA-FILE: osslsigncode's check of FILE's signature
# against the certificate authorities in CA-FILE.
verify_signature() {
  local file=$1 ca=$2 log
  log=$(osslsigncode verify -in "$file" -CAfile "$ca" 2>&1) \
    || { printf '%s\n' "$log" >&2; die "the signature of ${file##*/} does not verify"; }
  say "signature of ${file##*/}: $(grep -m1 -E '^Signature verification' <<<"$log")"
}

# make_test_certificate DIR: a throwaway code-signing certificate, in
# DIR/sign.p12 with its password in DIR/password and the certificate alone
# (the CA osslsigncode checks against) in DIR/cert.pem.
make_test_certificate() {
  local dir=$1
  rm -rf "$dir"
  mkdir -p "$dir"
  openssl rand -hex 16 >"$dir/password"
  openssl req -x509 -newkey rsa:3072 -nodes -days 2 -subj "/CN=uk-lemma test signing" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=critical,digitalSignature" \
    -keyout "$dir/key.pem" -out "$dir/cert.pem" >/dev/null 2>&1 \
    || die "could not make a test certificate"
  openssl pkcs12 -export -inkey "$dir/key.pem" -in "$dir/cert.pem" -out "$dir/sign.p12" \
    -passout "file:$dir/password" || die "could not pack the test certificate"
  rm -f "$dir/key.pem"
}

# write_zip DIR NAME ZIP: DIR/NAME as ZIP, its entries in byte order of
# their names, with the times and modes fix_times gave them (in UTC: a zip's
# times are local) and no extra fields.
write_zip() {
  rm -f "$3"
  (cd "$1" && find "$2" | LC_ALL=C sort | TZ=UTC zip -q -9 -X -D -@ "$3")
}

ZIP=
make_zip() {
  local name
  name=uk-lemma-$(project_version)-win64
  stage_program "$OUT/app/uk-lemma.exe" "$OUT/stage/$name"
  ZIP=$OUT/$name.zip
  write_zip "$OUT/stage" "$name" "$ZIP"
  say "staged $ZIP ($(du -k "$ZIP" | cut -f1) KiB)"
  unzip -l "$ZIP" >&2
}

# ---------------------------------------------------------------- the same bytes again

# same_bytes WHAT A B: says whether A and B are the same, byte for byte; fails
# when they are not.
same_bytes() {
  if cmp -s "$2" "$3"; then
    say "same bytes: $1 ($(sha256sum <"$2" | cut -c1-16))"
  else
    say "NOT the same bytes: $1: $2 and $3"
    return 1
  fi
}

# check_reproducible: a second build of what a release is made of, in other
# folders, compared byte for byte with the first: one library (libxml2,
# through the same recipe in a cache of its own), the program (in a build
# folder of its own), the zip and the installer.
check_reproducible() {
  local dir=$OUT/repro name rc=0 exe
  name=uk-lemma-$(project_version)-win64
  [[ -f $OUT/$name.msi ]] || die "no $OUT/$name.msi: run the msi step first"
  rm -rf "$dir"
  mkdir -p "$dir"
  say "reproducibility: libxml2 again, in $dir/cache"
  { cmake -S "$RECIPES" -B "$dir/libraries" -G Ninja -DCACHE_DIR="$dir/cache" \
      "${SOURCE_TREES[@]}" >"$dir/libraries.log" 2>&1 \
      && ninja -C "$dir/libraries" libxml2 >>"$dir/libraries.log" 2>&1; } \
    || { tail -30 "$dir/libraries.log"; die "reproducibility: the second libxml2 build failed"; }
  same_bytes libxml2.dll "$PREFIX/bin/libxml2.dll" "$dir/cache/prefix/bin/libxml2.dll" || rc=1
  say "reproducibility: the program again, in $dir/build"
  configure_program "$dir/build" -DUK_LEMMA_BUILD_APP=ON
  cmake --build "$dir/build" --target uk-lemma -j "$JOBS" >"$dir/build.log" 2>&1 \
    || { tail -30 "$dir/build.log"; die "reproducibility: the second program build failed"; }
  for exe in "$OUT/app/uk-lemma.exe" "$dir/build/app/uk-lemma.exe"; do
    SOURCE_DATE_EPOCH=0 "$TRIPLE-strip" --strip-all -o "$exe.stripped" "$exe"
  done
  same_bytes uk-lemma.exe "$OUT/app/uk-lemma.exe.stripped" "$dir/build/app/uk-lemma.exe.stripped" \
    || rc=1
  # A signed release differs from the unsigned rebuild by its signatures:
  # then two unsigned ones are compared.
  local stage=$OUT/stage/$name zip=$OUT/$name.zip msi=$OUT/$name.msi
  if [[ -n $SIGN_PKCS12 ]]; then
    stage_unsigned "$dir/stage-1/$name"
    zip=$dir/first.zip msi=$dir/first.msi
    write_zip "$dir/stage-1" "$name" "$zip"
    build_msi "$dir/stage-1/$name" "$OUT/app/uk-lemma-product.wxi" "$msi"
    stage=$dir/stage-1/$name
  fi
  stage_unsigned "$dir/stage/$name"
  write_zip "$dir/stage" "$name" "$dir/$name.zip"
  same_bytes "${zip##*/}" "$zip" "$dir/$name.zip" || rc=1
  build_msi "$stage" "$OUT/app/uk-lemma-product.wxi" "$dir/$name.msi"
  same_bytes "${msi##*/}" "$msi" "$dir/$name.msi" || rc=1
  return $rc
}

# use_cache DIR: the library cache in DIR from here on, for the libraries'
# build and for what is built and staged with them.
use_cache() {
  CACHE=$1
  PREFIX=$CACHE/prefix
  QT_HOST=$CACHE/qthost
  DOWNLOADS=$CACHE/downloads
  RECIPES=$CACHE/recipes
  SUPERBUILD=$CACHE/superbuild
  WIN64_PREFIX=$PREFIX
  SOURCE_TREES=()
}

# compare_trees WHAT A B: every file under A and under B, compared; one line
# for each that is in one of them only or differs, none for the others. Fails
# when any does.
compare_trees() {
  local what=$1 a=$2 b=$3 f rc=0 n=0
  while IFS= read -r -d '' f; do
    n=$((n + 1))
    if [[ ! -f $a/$f ]]; then
      say "NOT the same: $what: $f: only in the second"; rc=1
    elif [[ ! -f $b/$f ]]; then
      say "NOT the same: $what: $f: only in the first"; rc=1
    elif ! cmp -s "$a/$f" "$b/$f"; then
      say "NOT the same: $what: $f: $(sha256sum <"$a/$f" | cut -c1-16) and" \
        "$(sha256sum <"$b/$f" | cut -c1-16), $(cmp -l "$a/$f" "$b/$f" 2>/dev/null | wc -l) bytes differ"
      rc=1
    fi
  done < <({ (cd "$a" && find . -type f -print0); (cd "$b" && find . -type f -print0); } \
             | LC_ALL=C sort -zu)
  ((rc)) || say "same bytes: every file of the $what ($n)"
  return $rc
}

# check_cold: what a release is made of, built again from nothing: every
# library from its source, unpacked afresh into an empty cache at another path
# (in $OUT/repro-cold; only the checked downloads are reused), the program
# against them in a build folder of its own, its zip and installer; then every
# file in the zip and the installer, and the two files themselves, compared
# with this checkout's. The hashes of everything compared are written to
# $OUT/repro-cold/SHA256SUMS, for another machine to compare with.
check_cold() {
  local dir=$OUT/repro-cold name rc=0 t0=$SECONDS
  name=uk-lemma-$(project_version)-win64
  [[ -f $OUT/$name.zip && -f $OUT/$name.msi ]] \
    || die "no $OUT/$name.zip or $name.msi: run the zip and msi steps first"
  local zip=$OUT/$name.zip msi=$OUT/$name.msi
  rm -rf "$dir"
  mkdir -p "$dir"
  # A signed release differs from the unsigned rebuild by its signatures:
  # then two unsigned ones are compared.
  if [[ -n $SIGN_PKCS12 ]]; then
    stage_unsigned "$dir/stage-1/$name"
    zip=$dir/first.zip msi=$dir/first.msi
    write_zip "$dir/stage-1" "$name" "$zip"
    build_msi "$dir/stage-1/$name" "$OUT/app/uk-lemma-product.wxi" "$msi"
  fi
  local downloads=$DOWNLOADS
  use_cache "$dir/uk-lemma-win64"
  mkdir -p "$CACHE"
  cp -al "$downloads" "$DOWNLOADS" 2>/dev/null || cp -a "$downloads" "$DOWNLOADS"
  say "reproducibility from nothing: every library again, in $CACHE"
  build_libs
  say "reproducibility from nothing: the program again, in $dir/build"
  configure_program "$dir/build" -DUK_LEMMA_BUILD_APP=ON
  cmake --build "$dir/build" --target uk-lemma -j "$JOBS" >"$dir/build.log" 2>&1 \
    || { tail -30 "$dir/build.log"; die "reproducibility: the program's build failed"; }
  stage_unsigned "$dir/stage/$name" "$dir/build/app/uk-lemma.exe"
  write_zip "$dir/stage" "$name" "$dir/$name.zip"
  build_msi "$dir/stage/$name" "$dir/build/app/uk-lemma-product.wxi" "$dir/$name.msi"
  local side
  for side in first second; do
    mkdir -p "$dir/$side/zip" "$dir/$side/msi"
  done
  unzip -q "$zip" -d "$dir/first/zip"
  unzip -q "$dir/$name.zip" -d "$dir/second/zip"
  msiextract -C "$dir/first/msi" "$msi" >/dev/null
  msiextract -C "$dir/second/msi" "$dir/$name.msi" >/dev/null
  compare_trees zip "$dir/first/zip" "$dir/second/zip" || rc=1
  compare_trees installer "$dir/first/msi" "$dir/second/msi" || rc=1
  same_bytes "${zip##*/}" "$zip" "$dir/$name.zip" || rc=1
  same_bytes "${msi##*/}" "$msi" "$dir/$name.msi" || rc=1
  (cd "$dir" && sha256sum "$name.zip" "$name.msi" \
     && cd second/zip && find . -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum) \
    >"$dir/SHA256SUMS"
  say "reproducibility from nothing: done in $((SECONDS - t0)) s; hashes in $dir/SHA256SUMS"
  return $rc
}

# stage_unsigned DIR [EXE]: the program (this checkout's, or EXE) staged in
# DIR as the zip's, unsigned.
stage_unsigned() {
  local sign=$SIGN_PKCS12
  SIGN_PKCS12=
  stage_program "${2:-$OUT/app/uk-lemma.exe}" "$1"
  SIGN_PKCS12=$sign
}

# shellcheck source=e2e.sh
. "$HERE/e2e.sh"
# shellcheck source=msi.sh
. "$HERE/msi.sh"
# shellcheck source=licenses.sh
. "$HERE/licenses.sh"
# shellcheck source=wine_fonts.sh
. "$HERE/wine_fonts.sh"

# ---------------------------------------------------------------- main

main() {
  local step t_start=$SECONDS status=0
  parse_options "$@"
  step=${STEP:-all}
  ensure_packages "the Windows build" "${PACKAGES[@]}"
  lock_cache
  source_date_epoch
  case $step in
    libs) build_libs ;;
    app) build_libs; build_program ;;
    wine) prepare_wine_prefix ;;
    test) run_tests ;;
    zip) make_zip ;;
    e2e) run_e2e ;;
    msi) make_msi ;;
    sources) make_sources_tar ;;
    install-test) run_msi_test ;;
    repro) fetch_sources; copy_recipes; check_reproducible ;;
    repro-cold) fetch_sources; copy_recipes; check_cold ;;
    all)
      build_libs
      build_program
      run_tests || status=$?
      make_zip
      run_e2e || status=1
      make_msi
      make_sources_tar
      run_msi_test || status=1
      check_reproducible || status=1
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
