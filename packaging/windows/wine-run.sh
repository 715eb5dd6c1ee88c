#!/bin/sh
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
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
# The offscreen platform the window tests use reads its fonts from one folder,
# Qt's own by default, which holds none: give it the Noto CJK the window is
# drawn with here, so the tests measure real Japanese and Cyrillic text.
: "${QT_QPA_FONTDIR:=Z:/usr/share/fonts/opentype/noto}"
export QT_QPA_FONTDIR
# Wine keeps the Unix side's QT_* variables from Windows programs, which are
# meant for a Linux Qt; ours are for the Windows one. Wine hands a variable
# named WINE<name> on as <name>.
for v in $(env | sed -n 's/^\(QT_[A-Za-z0-9_]*\)=.*/\1/p'); do
  eval "export WINE$v=\"\$$v\""
done
# No console is attached under Wine, so Qt would log, and Qt Test would report,
# to the debugger alone: send both to the standard streams.
export WINEQT_FORCE_STDERR_LOGGING=1
exec /usr/lib/wine/wine64 "$@"
