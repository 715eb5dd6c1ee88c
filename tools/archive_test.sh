#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
# Checks tools/archive.sh: which archive a machine's apt sources name (a table
# of small apt folders, both formats), and that a fetch from a wrong or
# unreachable address fails at once with one line naming what it wanted.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=archive.sh
. "$(dirname "$0")/archive.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { printf 'FAIL: %s\n' "$*" >&2; failures=$((failures + 1)); }

# Each case: "=== NAME => EXPECTED" (the address, or "none"), then its files,
# each "--- PATH" (inside the apt folder) followed by its lines.
cases=$(cat <<'CASES'
=== deb822: the first Debian paragraph, comments and the security archive skipped => http://mirror.example/debian
--- sources.list.d/debian.sources
# A comment, and a commented-out field:
# URIs: http://commented.example/debian
Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main

Types: deb deb-src
# http://snapshot.example/archive/debian/20250520T000000Z
URIs: http://mirror.example/debian/
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
=== deb822: a paragraph that is off, field names in any case, two URIs => http://second.example/debian
--- sources.list.d/debian.sources
Types: deb
URIs: http://off.example/debian
Suites: trixie
Enabled: no

types: deb
uris: http://second.example/debian http://third.example/debian
suites: trixie
components: main
=== deb822: a non-Debian repository first, even one of a Debian-like name => http://mirror.example/debian
--- sources.list.d/a-nodesource.sources
Types: deb
URIs: https://nodesource.example/node_20.x
Suites: nodistro
Components: main
Signed-By: /usr/share/keyrings/nodesource.gpg
--- sources.list.d/b-cloud.list
deb https://cloud.example/apt cloud-sdk-bookworm main
--- sources.list.d/c-debian.sources
Types: deb
URIs: http://mirror.example/debian
Suites: stable
Components: main
=== deb822: a value on continuation lines; a codename this file does not know, signed by Debian => http://future.example/debian
--- sources.list.d/debian.sources
Types: deb
URIs:
 http://future.example/debian
Suites: zz-next
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
=== one-line: comments, options with signed-by, the security line skipped => http://mirror.example/debian
--- sources.list
# deb http://commented.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://security.example/debian-security bookworm-security main
deb [ arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg ] http://mirror.example/debian/ bookworm main # trailing comment
deb http://later.example/debian bookworm main
=== one-line: a non-Debian first line, a deb-src line, an old security suite => http://src.example/debian
--- sources.list
deb https://cloud.example/apt cloud-sdk-bookworm main
deb http://security.example/ bullseye/updates main
deb-src http://src.example/debian sid main
=== sources.list before sources.list.d, whatever the names => http://list.example/debian
--- sources.list.d/00-first.sources
Types: deb
URIs: http://parts.example/debian
Suites: trixie
--- sources.list
deb http://list.example/debian trixie main
=== files apt does not read, and no Debian entry at all => none
--- sources.list.d/debian.sources.disabled
Types: deb
URIs: http://disabled.example/debian
Suites: bookworm
--- sources.list.d/debian.list.save
deb http://saved.example/debian bookworm main
--- sources.list.d/cdrom.list
deb cdrom:[Debian GNU/Linux 12]/ bookworm main
--- sources.list.d/ubuntu.list
deb http://ubuntu.example/ubuntu noble main
=== no apt folder => none
CASES
)

n=0
apt=
expected=
name=
check() {
  [[ -n $name ]] || return 0
  local got
  got=$(debian_archive "$apt") || got=none
  [[ $got == "$expected" ]] || fail "$name: got $got, expected $expected"
}
file=
while IFS= read -r line; do
  case $line in
    '=== '*)
      check
      n=$((n + 1))
      apt=$work/apt-$n
      name=${line#=== }
      expected=${name##* => }
      name=${name% => *}
      file=
      ;;
    '--- '*)
      file=$apt/${line#--- }
      mkdir -p "$(dirname "$file")"
      : >"$file"
      ;;
    *) printf '%s\n' "$line" >>"$file" ;;
  esac
done <<<"$cases"
check

# Fetching: a file:// archive stands for a mirror; then a path it lacks, and
# a loopback port nothing listens on.
mkdir -p "$work/archive/pool/main/z/zlib"
printf 'the package\n' >"$work/archive/pool/main/z/zlib/zlib_1.dsc"
if archive_fetch "file://$work/archive/pool/main/z/zlib/zlib_1.dsc" "$work/got" 2>"$work/err"; then
  [[ $(<"$work/got") == 'the package' ]] || fail "fetch: got $(<"$work/got")"
else
  fail "fetch from a file:// archive failed: $(<"$work/err")"
fi

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
for url in "file://$work/archive/pool/main/z/zlib/zlib_2.dsc" "http://127.0.0.1:$port/debian/pool/main/z/zlib/zlib_1.dsc"; do
  start=$SECONDS
  if archive_fetch "$url" "$work/missing" 2>"$work/err"; then
    fail "fetch of $url succeeded"
    continue
  fi
  ((SECONDS - start <= 5)) || fail "fetch of $url took $((SECONDS - start)) s to fail"
  [[ $(wc -l <"$work/err") == 1 && $(<"$work/err") == "cannot fetch $url ("*")" ]] \
    || fail "fetch of $url: not one line naming it: $(<"$work/err")"
  [[ ! -e $work/missing ]] || fail "fetch of $url left a file behind"
done

((failures == 0)) || exit 1
printf 'archive: %d apt folders and 3 fetches as expected\n' "$n"
