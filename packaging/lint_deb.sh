#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# lint_deb.sh CPACK BUILD_DIR: packs BUILD_DIR's .deb into a folder of its own
# (the same install rules and CPack settings as `./dev package`) and runs
# lintian on it; any error or warning fails. It packs under umask 077, so a
# folder whose mode came from the builder's umask shows as a warning. Exits 77
# (skipped) when lintian or dpkg-deb is missing.
set -euo pipefail
cpack=$1
build=$2
for tool in lintian dpkg-deb; do
  command -v "$tool" >/dev/null 2>&1 || { echo "lint_deb: SKIPPED, missing: $tool"; exit 77; }
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
umask 077
"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
debs=("$out"/*.deb)
echo "lint_deb: $(lintian --version) on ${debs[0]##*/}"
lintian --fail-on error,warning "${debs[0]}"
