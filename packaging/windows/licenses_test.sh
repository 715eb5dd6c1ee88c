#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# Checks the licence check the Windows staging runs (licenses.sh) on a small
# program folder: the files the zip ships, each with its licence folder,
# pass; a DLL no line of the map names, a licence folder missing or empty,
# and a folder without its README each fail, naming what lacks a licence.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=licenses.sh
. "$(dirname "$0")/licenses.sh"
say() { printf '%s\n' "windows: $*" >&2; }
die() { say "$*"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { printf 'FAIL: %s\n' "$*" >&2; failures=$((failures + 1)); }

# The program's folder as staging makes it, its licence folders included.
shipped=(uk-lemma.exe Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll platforms/qwindows.dll
  styles/qmodernwindowsstyle.dll translations/qtbase_ja.qm libcurl.dll libxml2.dll
  icuuc76.dll icudt76.dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
make_stage() {
  local dir=$1 f entry
  rm -rf "$dir"
  for f in "${shipped[@]}"; do
    mkdir -p "$(dirname "$dir/$f")"
    printf 'MZ\n' >"$dir/$f"
  done
  for entry in "${LICENSE_FOLDERS[@]}"; do
    mkdir -p "$dir/licenses/${entry%%|*}"
    printf 'Copyright the authors\n' >"$dir/licenses/${entry%%|*}/debian-copyright.txt"
  done
  printf 'notices\n' >"$dir/licenses/README.txt"
}

# Each case: what is done to a complete folder, then the line check_licenses
# must fail with (a part of it), or "passes".
cases=(
  ":|passes"
  "printf 'MZ\n' >\$s/libssl-3-x64.dll|libssl-3-x64.dll has no licence: no line of LICENSE_MAP"
  "printf 'MZ\n' >\$s/platforms/qoffscreen.dll|platforms/qoffscreen.dll has no licence"
  "rm -r \$s/licenses/mingw-w64|has no licence beside it: $work/stage/licenses/mingw-w64 holds none"
  ": >\$s/licenses/zlib/debian-copyright.txt|libcurl.dll has no licence beside it: $work/stage/licenses/zlib holds none"
  "mv \$s/licenses/icu/debian-copyright.txt \$s/licenses/icu/copyright|icudt76.dll has no licence beside it"
  "rm \$s/licenses/README.txt|no $work/stage/licenses/README.txt"
)
for entry in "${cases[@]}"; do
  change=${entry%%|*}
  expected=${entry#*|}
  s=$work/stage
  make_stage "$s"
  eval "$change"
  if (check_licenses "$s") 2>"$work/err"; then
    [[ $expected == passes ]] || fail "$change: passed; expected: $expected"
  else
    [[ $expected != passes && $(<"$work/err") == *"$expected"* ]] \
      || fail "$change: $(<"$work/err"); expected: $expected"
  fi
done

((failures == 0)) || exit 1
printf 'licences: %d program folders checked as expected\n' "${#cases[@]}"
