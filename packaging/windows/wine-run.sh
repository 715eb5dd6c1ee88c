#!/bin/sh
# Runs a Windows program under Wine with the DLLs of the cross build on its path:
# the emulator CMake uses for try_run(), test discovery and ctest.
# WINEPREFIX and WIN64_PREFIX come from build.sh; the defaults match its cache.
cache=${XDG_CACHE_HOME:-$HOME/.cache}/uk-lemma-win64
: "${WINEPREFIX:=$cache/wine}"
: "${WIN64_PREFIX:=$cache/prefix}"
: "${WINEDEBUG:=-all}"
export WINEPREFIX WINEDEBUG
# The MinGW runtime (libstdc++, libgcc_s, winpthread) and the libraries' DLLs.
gccdir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
winpath=
for d in "$WIN64_PREFIX/bin" "$gccdir" /usr/x86_64-w64-mingw32/lib; do
  # shellcheck disable=SC1003  # a backslash, for Windows paths
  winpath="$winpath${winpath:+;}Z:$(printf '%s' "$d" | tr / '\\')"
done
WINEPATH="$winpath${WINEPATH:+;$WINEPATH}"
export WINEPATH
exec /usr/lib/wine/wine64 "$@"
