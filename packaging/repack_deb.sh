#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# repack_deb.sh CPACK BUILD_DIR: packs BUILD_DIR's .deb twice, the second time
# a second later and with the build's compressed documents touched, and fails
# unless the two are byte for byte the same. Both use one SOURCE_DATE_EPOCH
# and umask 022, as `./dev package` does. Exits 77 (skipped) when dpkg-deb is
# missing.
set -euo pipefail
cpack=$1
build=$2
command -v dpkg-deb >/dev/null 2>&1 || { echo "repack_deb: SKIPPED, missing: dpkg-deb"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export SOURCE_DATE_EPOCH=1797508800
pack() {
  "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out/$1" >"$out/$1.log" 2>&1 ||
    { cat "$out/$1.log"; exit 1; }
}
umask 022
pack first
sleep 1
find "$build/packaging" -name '*.gz' -exec touch {} +
pack second
first=("$out"/first/*.deb)
second=("$out"/second/*.deb)
if cmp -s "${first[0]}" "${second[0]}"; then
  echo "repack_deb: the same bytes twice: $(sha256sum <"${first[0]}" | cut -d' ' -f1)"
  exit 0
fi
echo "repack_deb: the two packages differ"
diff <(dpkg-deb -c "${first[0]}") <(dpkg-deb -c "${second[0]}") || true
exit 1
