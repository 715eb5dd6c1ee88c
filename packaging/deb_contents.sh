#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT

# deb_contents.sh CPACK BUILD_DIR: packs BUILD_DIR's .deb into a folder of its
# own (the same install rules and CPack settings as `./dev package`), unpacks
# it and checks what the desktop reads from it: the icon in every hicolor size
# desktops look for, each a PNG of its size, beside the SVG; the desktop entry
# and the AppStream file as their validators read them (appstream_check.sh);
# and the manual page in English and Japanese where man looks. Exits 77
# (skipped) when a tool is missing.
set -euo pipefail
cpack=$1
build=$2
here=$(dirname "$0")
for tool in dpkg-deb file desktop-file-validate appstreamcli man; do
  command -v "$tool" >/dev/null 2>&1 || { echo "deb_contents: SKIPPED, missing: $tool"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
debs=("$out"/*.deb)
root=$out/root
dpkg-deb -x "${debs[0]}" "$root"
share=$root/usr/share
id=io.github.uklemma.UkLemma
failed=0
fail() { echo "deb_contents: FAILED: $*"; failed=1; }

icons=$share/icons/hicolor
[[ -f $icons/scalable/apps/$id.svg ]] || fail "no scalable/apps/$id.svg"
for size in 16 24 32 48 64 128 256; do
  png=$icons/${size}x$size/apps/$id.png
  if [[ ! -f $png ]]; then
    fail "no ${size}x$size/apps/$id.png"
  elif [[ $(file -b "$png") != "PNG image data, $size x $size, "* ]]; then
    fail "${size}x$size/apps/$id.png is $(file -b "$png")"
  fi
done
# Nothing beside them that no desktop asks for.
extra=$(find "$icons" -type f ! -path "*/apps/$id.png" ! -path "*/apps/$id.svg")
[[ -z $extra ]] || fail "unexpected files under hicolor: $extra"

desktop=$share/applications/$id.desktop
if [[ -f $desktop ]]; then
  desktop_out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $desktop_out"
  [[ -z $desktop_out ]] || fail "desktop-file-validate: $desktop_out"
else
  fail "no applications/$id.desktop"
fi
if [[ -f $share/metainfo/$id.metainfo.xml ]]; then
  sh "$here/appstream_check.sh" "$share/metainfo/$id.metainfo.xml" || fail "the AppStream file"
else
  fail "no metainfo/$id.metainfo.xml"
fi

# man finds each page by language, as `man uk-lemma` and `man -L ja uk-lemma` do.
for language in en ja; do
  case $language in
    en) want=$share/man/man1/uk-lemma.1.gz ;;
    *) want=$share/man/$language/man1/uk-lemma.1.gz ;;
  esac
  # (Through MANPATH: man -M leaves out the language folders.)
  found=$(MANPATH=$share/man man -L "$language" -w uk-lemma 2>&1) || true
  [[ $found == "$want" ]] || fail "man -L $language finds '$found', not $want"
done
# The Japanese page is the English one's translation: the same sections.
sections() { zcat "$1" | grep -c '^\.SH '; }
[[ $(sections "$share/man/man1/uk-lemma.1.gz") == $(sections "$share/man/ja/man1/uk-lemma.1.gz") ]] ||
  fail "the English and Japanese pages have different numbers of sections"

((failed == 0)) && echo "deb_contents: icons, desktop entry, AppStream file and both manual pages in ${debs[0]##*/}"
exit $failed
