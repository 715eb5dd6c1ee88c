# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by build.sh and msi_test.sh.

# install_wine_fonts WINE64 DIR: the fonts build.sh made (DIR: the font files
# and fonts.reg, which names them) into $WINEPREFIX, made already.
install_wine_fonts() {
  local wine=$1 dir=$2 fonts=$WINEPREFIX/drive_c/windows/Fonts
  mkdir -p "$fonts"
  cp "$dir"/*.otf "$dir"/*.ttf "$fonts/"
  # shellcheck disable=SC1003  # a backslash, for Windows paths
  "$wine" regedit "Z:$(printf '%s' "$dir/fonts.reg" | tr / '\\')" >/dev/null 2>&1
}
