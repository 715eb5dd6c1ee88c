#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# Checks the tree against the REUSE rules with Debian's `reuse`:
# every file says whose it is and under what licence, by a header or by
# REUSE.toml. Usage: tools/reuse_lint.sh FILE... (the tree's files, relative
# to the current folder). Prints reuse's report only when the tree fails.
#
# reuse before 3.0 (Debian 12 has 1.1) does not read REUSE.toml; it reads the
# older .reuse/dep5. For it the files are checked in a copy whose dep5 says
# what REUSE.toml says, so that one file stays the only place that says it.
set -euo pipefail

# "reuse 1.1.2" on Debian 12, "reuse, version 5.0.2" on 13.
version=$(reuse --version | grep -o '[0-9][0-9.]*' | head -n 1)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
# A copy of the named files alone: build folders and untracked files are no
# part of the tree, whether or not this is a git checkout.
# A file deleted but not yet committed is no part of it either.
for file in "$@"; do
  [[ -e $file ]] && cp --parents -- "$file" "$tree"
done
if ((${version%%.*} < 3)); then
  mkdir "$tree/.reuse"
  python3 - "$tree/REUSE.toml" >"$tree/.reuse/dep5" <<'PY'
import sys, tomllib
with open(sys.argv[1], "rb") as f:
    toml = tomllib.load(f)
def listed(value):
    return value if isinstance(value, list) else [value]
print("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
print(f"Upstream-Name: {toml['SPDX-PackageName']}")
for note in toml["annotations"]:
    # dep5's * crosses folders as REUSE.toml's ** does; a REUSE.toml * that
    # should not is written as a whole path here, so nothing is widened.
    paths = " ".join(p.replace("**", "*") for p in listed(note["path"]))
    print(f"\nFiles: {paths}")
    print("Copyright: " + "\n ".join(listed(note["SPDX-FileCopyrightText"])))
    print(f"License: {note['SPDX-License-Identifier']}")
PY
  rm "$tree/REUSE.toml"
fi
if ! report=$(cd "$tree" && reuse lint 2>&1); then
  printf '%s\n' "$report"
  exit 1
fi
