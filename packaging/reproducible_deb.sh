#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# reproducible_deb.sh [COMMIT]: clones COMMIT (HEAD by default) of this
# checkout twice, into folders whose paths differ in length, runs
# `./dev package` in each and compares the two .deb files byte for byte.
# Prints each build's time and both SHA-256 sums. Takes a few minutes: each
# clone builds the program from nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
commit=$(git rev-parse "${1:-HEAD}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
debs=()
for where in a "longer/path/b"; do
  git clone -q --no-checkout . "$work/$where"
  git -C "$work/$where" checkout -q "$commit"
  start=$SECONDS
  (cd "$work/$where" && ./dev package >"$work/${where//\//_}.log" 2>&1) ||
    { tail -n 20 "$work/${where//\//_}.log"; exit 1; }
  deb=("$work/$where"/build/app/*.deb)
  echo "reproducible_deb: $where: ./dev package took $((SECONDS - start)) s"
  sha256sum "${deb[0]}"
  debs+=("${deb[0]}")
done
if cmp -s "${debs[0]}" "${debs[1]}"; then
  echo "reproducible_deb: identical"
else
  echo "reproducible_deb: the two packages differ"
  exit 1
fi
